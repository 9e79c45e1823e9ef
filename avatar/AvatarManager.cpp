/*
 * Keeps avatars in indexed slots and applies changes to one avatar or to all of them. Init builds
 * the slots, SetAvatar fills them, and the current avatar is looked up through an index that may
 * point at no slot. Showing one avatar alone switches off the others' renderers and remembers them
 * in exclusive_ for RevertExclusive. Part models pass through PutPart one by one, and SetParts
 * then refreshes the avatar once if at least one was applied.
 */
#include "avatar/AvatarManager.h"

#include <string>

#include "engine/content/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "common/Utility.h"

namespace avs {

void AvatarManager::Slot::SetAvatar(Avatar* avatar) {
  // Setting the avatar already held only renames it; without this test it would be destroyed and
  // then stored again. Null empties the slot.
  if (avatar_.get() != avatar) Discard();
  avatar_ = avatar;
  if (avatar) avatar->gameObject().setName("Avatar_" + std::to_string(index_));
}

void AvatarManager::Slot::Discard() {
  if (Avatar* a = avatar_.get()) {
    a->OnDiscard();
    Utility::DestroyWithSafeName(a->gameObject());
  }
  avatar_ = nullptr;
}

void AvatarManager::Init(int n) {
  // Slot's destructor does not call Discard, so clearing alone would skip OnDiscard and the
  // destruction of the avatar's object.
  for (auto& slot : slots_) slot->Discard();
  slots_.clear();
  for (int i = 0; i < n; ++i) slots_.push_back(std::make_shared<Slot>(i, [this](int index) { currentIndex_ = index; }));
  currentIndex_ = 0;
}

AvatarManager::Slot* AvatarManager::operator[](int index) const {
  return index >= 0 && index < static_cast<int>(slots_.size()) ? slots_[static_cast<size_t>(index)].get() : nullptr;
}

Avatar* AvatarManager::current() const {
  Slot* slot = currentSlot();
  return slot ? slot->avatar() : nullptr;
}

bool AvatarManager::hasCurrent() const {
  Slot* slot = currentSlot();
  return slot && slot->exist();
}

std::vector<Avatar*> AvatarManager::avatars() const {
  std::vector<Avatar*> out;
  // An empty slot still adds an entry, so positions in the result match slot indices.
  for (const auto& slot : slots_) out.push_back(slot->avatar());
  return out;
}

}  // namespace avs

namespace avs {

void AvatarManager::ShowExclusive(int index) {
  RevertExclusive();
  if (index < 0) return;
  for (const auto& slot : slots_) {
    if (!slot->exist() || slot->index() == index) continue;
    for (engine::Renderer* r : slot->avatar()->gameObject().GetComponentsInChildren<engine::Renderer>(false)) {
      if (!r->enabled()) continue;
      r->setEnabled(false);
      exclusive_.emplace_back(r);
    }
  }
}

void AvatarManager::RevertExclusive() {
  for (auto& ref : exclusive_)
    if (engine::Renderer* r = ref.get()) r->setEnabled(true);
  exclusive_.clear();
}

void AvatarManager::LazyBuild(engine::Scene& scene, const AvatarLazyAsset::Avatar& lazy) {
  for (const auto& slot : slots_) {
    std::weak_ptr<Slot> weak = slot;
    // The lambda captures nothing and takes both values by copy, since the closure and the
    // caller's reference may be gone when the routine resumes.
    auto body = [](std::weak_ptr<Slot> weak, AvatarLazyAsset::Avatar lazy) -> engine::Routine {
      for (;;) {
        auto slot = weak.lock();
        if (!slot) co_return;  // dropped by Init
        if (slot->exist()) {
          slot->avatar()->LazyBuild(lazy);
          co_return;
        }
        // Holding the strong pointer across the wait would keep a slot removed by Init alive, and
        // the lock above would never fail.
        slot.reset();
        co_await engine::NextFrame();
      }
    };
    scene.routines().Start(body(weak, lazy));
  }
}

void AvatarManager::ForceDynamics(int iterations, float time) {
  for (const auto& slot : slots_)
    if (slot->exist()) slot->avatar()->ForceDynamics(iterations, time);
}

void AvatarManager::SetParts(Avatar& avatar, const engine::Prefab& partsModel,
                             const std::vector<std::string>& options) {
  SetParts(avatar, {{&partsModel, &options}});
}

void AvatarManager::SetParts(Avatar& avatar, const std::vector<PartToPut>& parts) {
  bool applied = false;
  // The |= still calls PutPart after an earlier success, where || would skip the remaining parts;
  // results of true, then false, leave applied true.
  for (const PartToPut& part : parts) applied |= PutPart(avatar, *part.model, *part.options);
  if (applied) avatar.OnUpdateParts();
}

bool AvatarManager::PutPart(Avatar& avatar, const engine::Prefab& partsModel, const std::vector<std::string>& options) {
  engine::GameObject* model = partsModel.root();
  if (!model) return false;
  // An accessory is used as a fresh copy of its template, hung on the attach point its options name.
  auto putOnAccessory = [&] {
    AccessoryController* controller = avatar.accessory.get();
    if (!controller) return;
    engine::GameObject& copy = avatar.scene().Instantiate(*model);
    IAccessory* next = copy.GetComponent<IAccessory>();
    if (!next) return Utility::DestroyWithSafeName(copy);
    next->ParseOptions(options);
    // An accessory that SetAccessory hands to the callback is destroyed; on refusal the fresh copy
    // is destroyed instead of staying in the scene.
    const bool placed = controller->SetAccessory(*next, [](IAccessory& old) { Utility::DestroyWithSafeName(old.instance()); });
    if (!placed) Utility::DestroyWithSafeName(copy);
  };
  if (!avatar.isPlimo) {
    // VRM avatars take only accessories usable on them.
    if (const IAccessory* accessory = model->GetComponent<IAccessory>(); accessory && accessory->canUseVrm())
      putOnAccessory();
    // An accessory put on here still reports no change, so by itself it does not trigger
    // OnUpdateParts.
    return false;
  }
  if (!avatar.canTakeParts()) {
    engine::Debug::LogError("AvatarManager: \"" + avatar.gameObject().name() + "\" cannot take parts; \"" +
                            model->name() + "\" ignored");
    return false;
  }
  avatar.OnPreUpdateParts(*model);
  if (const auto* setting = model->GetComponent<PartsModelSetting>()) avatar.parts->ReplaceParts(*setting);
  if (const auto* head = model->GetComponent<IHeadParts>()) avatar.shapeShifter->ReplaceParts(*head);
  if (model->GetComponent<IAccessory>()) putOnAccessory();
  avatar.OnPartApplied(*model);
  return true;
}

}  // namespace avs
