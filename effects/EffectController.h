#pragma once
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "effects/GiftEffectManager.h"
#include "effects/GiftObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/rx/Subject.h"

namespace engine {
class Prefab;
class Scene;
}  // namespace engine

namespace avs {

// The scene's gift effects: keeps the gift asset's template once it has arrived, makes the live
// copy (the gift runtime) while gifting is on, hands gift commands to it, and holds the scene's
// screen effect (the material a cracker shows while it bursts).
//
// Waiting: InitGifting waits for the template, SetEffectTrigger for the runtime. Both wait in
// arrival order, at most the maxPendingGifts setting of each (the oldest is dropped, logged); they
// run as soon as what they wait for is there.
//
// The screen effect is cleared when gifting stops, when the template is discarded, and when the
// cracker that showed it is released or destroyed, whatever happened to the avatars.
class EffectController {
 public:
  struct Command {
    bool start = false;
  };

  explicit EffectController(engine::Scene& scene);
  ~EffectController();

  // The gift asset's template (its root carries the GiftEffectManager); runs waiting InitGifting.
  void Init(std::shared_ptr<engine::Prefab> gift);
  static Command ParseCommand(std::string_view command);
  void StartGift(bool active);
  void ParseGift(std::string_view command);
  // Stops gifting and forgets the template (the common asset went).
  void OnDiscard();

  // Host commands.
  void InitGifting(std::string_view command);
  void SetEffectTrigger(std::string_view command);

  bool isGiftReady() const;
  bool isGiftActive() const { return giftRuntime_.valid(); }
  GiftEffectManager* giftRuntime() const { return giftRuntime_.get(); }
  size_t pendingTriggers() const { return pendingTriggers_.size(); }
  engine::Subject<engine::Ref<GiftObject>>& OnGiftSpawn() { return subGiftSpawn; }

  // The scene's screen effect: `owner` is the gift object that asked for it (null: none).
  void SetScreenEffect(std::shared_ptr<engine::Material> material, const GiftObject* owner = nullptr);
  const std::shared_ptr<engine::Material>& screenEffect() const { return screenEffect_; }
  engine::Subject<std::shared_ptr<engine::Material>>& OnScreenEffect() { return subScreenEffect; }

 private:
  void Watch(GiftObject& obj);

  engine::Scene& scene_;
  std::shared_ptr<engine::Prefab> gift_;
  engine::Ref<GiftEffectManager> giftRuntime_;
  engine::Subscription runtimeSpawn_;
  std::deque<std::string> pendingInits_;
  std::deque<std::string> pendingTriggers_;
  std::set<const GiftObject*> watched_;
  std::shared_ptr<engine::Material> screenEffect_;
  engine::Ref<GiftObject> screenOwner_;
  engine::Subject<engine::Ref<GiftObject>> subGiftSpawn;
  engine::Subject<std::shared_ptr<engine::Material>> subScreenEffect;
};

}  // namespace avs
