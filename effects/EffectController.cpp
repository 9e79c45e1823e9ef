/*
 * Turns host commands into a live gift runtime and tracks who owns the screen effect. InitGifting
 * starts or stops the runtime, and SetEffectTrigger passes gifts to it; a command that comes too
 * early is queued, and Init or StartGift replays it. Each gift object the runtime spawns is
 * watched, so that its deactivation can clear the effect it owns.
 */
#include "effects/EffectController.h"

#include <algorithm>

#include "effects/GiftEffectCracker.h"
#include "engine/content/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"

namespace avs {

namespace {

// With a cap of 3 and A, B, C waiting, pushing D logs and drops A, leaving B, C, D. The minimum of
// 1 also keeps front() away from an empty queue.
void Push(std::deque<std::string>& queue, std::string_view command, const char* what) {
  const size_t cap = static_cast<size_t>(std::max(1, engine::Settings::Current().maxPendingGifts));
  if (queue.size() >= cap) {
    engine::Debug::LogWarning(std::string("EffectController: too many waiting ") + what + "; dropping the oldest, " +
                              engine::LogText::Quoted(queue.front()));
    queue.pop_front();
  }
  queue.emplace_back(command);
}

}  // namespace

EffectController::EffectController(engine::Scene& scene) : scene_(scene) {}

EffectController::~EffectController() {
  screenOwner_ = nullptr;  // the crackers going with the runtime need not clear anything
  runtimeSpawn_ = engine::Subscription();
  if (GiftEffectManager* runtime = giftRuntime_.get()) scene_.DestroyImmediate(runtime->gameObject());
}

bool EffectController::isGiftReady() const { return gift_ && gift_->GetComponent<GiftEffectManager>(); }

void EffectController::Init(std::shared_ptr<engine::Prefab> gift) {
  gift_ = std::move(gift);
  if (gift_ && !isGiftReady())
    engine::Debug::LogWarning("EffectController: the gift asset's template has no GiftEffectManager at its root");
  // Readiness is checked again on each pass, because a replayed command can reach subscribers. The
  // command is moved out before the pop, since InitGifting only gets a view of its text.
  while (isGiftReady() && !pendingInits_.empty()) {
    const std::string command = std::move(pendingInits_.front());
    pendingInits_.pop_front();
    InitGifting(command);
  }
}

// Only the text before the first comma counts, and it must match exactly: "true,5" starts, "True"
// does not. Without a comma the whole text is compared.
EffectController::Command EffectController::ParseCommand(std::string_view command) {
  return {command.substr(0, command.find(',')) == "true"};
}

void EffectController::InitGifting(std::string_view command) {
  if (!isGiftReady()) {
    Push(pendingInits_, command, "InitGifting commands");
    return;
  }
  const Command c = ParseCommand(command);
  StartGift(c.start);
  if (!c.start) SetScreenEffect(nullptr);
}

void EffectController::SetEffectTrigger(std::string_view command) {
  if (!isGiftActive()) {
    Push(pendingTriggers_, command, "gifts");
    return;
  }
  ParseGift(command);
}

void EffectController::StartGift(bool active) {
  if (active) {
    if (giftRuntime_ || !isGiftReady()) return;
    engine::GameObject& copy = gift_->Instantiate(scene_);
    copy.setName(gift_->root()->name());
    GiftEffectManager* runtime = copy.GetComponent<GiftEffectManager>();
    // Set before Build and the replay, because isGiftActive and ParseGift both go by this
    // reference.
    giftRuntime_ = runtime;
    runtimeSpawn_ = runtime->OnSpawn().Subscribe([this](const engine::Ref<GiftObject>& obj) {
      if (GiftObject* o = obj.get()) Watch(*o);
      subGiftSpawn.Publish(obj);
    });
    runtime->Build();
    // Gifts that were sent before gifting started fire now, in the order they came.
    while (isGiftActive() && !pendingTriggers_.empty()) {
      const std::string command = std::move(pendingTriggers_.front());
      pendingTriggers_.pop_front();
      ParseGift(command);
    }
    return;
  }
  if (GiftEffectManager* runtime = giftRuntime_.get()) {
    // Unsubscribing and dropping the reference first means that whatever runs during the
    // destruction already sees gifting as stopped.
    runtimeSpawn_ = engine::Subscription();
    giftRuntime_ = nullptr;
    scene_.DestroyImmediate(runtime->gameObject());
    // The set holds raw addresses; a later object at a reused address would otherwise pass for
    // watched and get no subscription.
    watched_.clear();
  }
  // The runtime and its crackers are gone: nothing may keep their screen effect.
  SetScreenEffect(nullptr);
}

void EffectController::ParseGift(std::string_view command) {
  if (GiftEffectManager* runtime = giftRuntime_.get()) runtime->Parse(command);
}

void EffectController::OnDiscard() {
  StartGift(false);
  gift_.reset();
  pendingInits_.clear();
}

// An object that spawns again keeps its single subscription. The ownership test matters when
// crackers overlap: if B took over the screen while A fades, A's release leaves B's effect alone.
void EffectController::Watch(GiftObject& obj) {
  if (!watched_.insert(&obj).second) return;
  const GiftObject* key = &obj;
  obj.Own(obj.OnActivate().Subscribe([this, key](const bool& active) {
    if (!active && screenOwner_.get() == key) SetScreenEffect(nullptr);
  }));
}

void EffectController::SetScreenEffect(std::shared_ptr<engine::Material> material, const GiftObject* owner) {
  if (!material) owner = nullptr;
  // Ownership moves even when the material is unchanged, so a second cracker with the same
  // material keeps it on screen after the first is released, and nothing is published again.
  screenOwner_ = const_cast<GiftObject*>(owner);
  if (material == screenEffect_) return;
  screenEffect_ = std::move(material);
  subScreenEffect.Publish(screenEffect_);
}

}  // namespace avs
