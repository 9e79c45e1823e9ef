#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "assets/AvatarLazyAsset.h"
#include "avatar/Avatar.h"
#include "engine/core/Ref.h"

namespace engine {
class Prefab;
class Renderer;
class Scene;
}  // namespace engine

namespace avs {

// The avatars of the scene in numbered slots; one slot is current.
class AvatarManager {
 public:
  class Slot {
   public:
    Slot(int index, std::function<void(int)> onCurrent) : index_(index), onCurrent_(std::move(onCurrent)) {}
    Avatar* avatar() const { return avatar_.get(); }
    int index() const { return index_; }
    // The avatar is present and its object not destroyed.
    bool exist() const { return avatar_.valid(); }
    // Discards the present avatar, keeps the new one and names its object "Avatar_{index}".
    void SetAvatar(Avatar* avatar);
    void SetCurrent() { onCurrent_(index_); }
    void Discard();

   private:
    engine::Ref<Avatar> avatar_;
    int index_;
    std::function<void(int)> onCurrent_;
  };

  AvatarManager() { Init(1); }
  AvatarManager(const AvatarManager&) = delete;
  AvatarManager& operator=(const AvatarManager&) = delete;

  // Discards every slot and makes `n` empty ones; slot 0 becomes current.
  void Init(int n);
  const std::vector<std::shared_ptr<Slot>>& slots() const { return slots_; }
  int currentIndex() const { return currentIndex_; }
  void setCurrentIndex(int index) { currentIndex_ = index; }
  // Null for an index outside the list.
  Slot* operator[](int index) const;
  // A handle that tests empty once the slot has left the registry (Init replaces every slot): what a
  // load in flight keeps of the slot it will fill.
  std::weak_ptr<Slot> SlotHandle(int index) const {
    return index >= 0 && index < static_cast<int>(slots_.size()) ? slots_[static_cast<size_t>(index)] : nullptr;
  }
  // The current slot; null when the current index lies outside the list.
  Slot* currentSlot() const { return (*this)[currentIndex_]; }
  Avatar* current() const;
  bool hasCurrent() const;
  std::vector<Avatar*> avatars() const;

  // Hides the enabled renderers of every other existing avatar (a negative index hides nothing);
  // RevertExclusive shows exactly those again. A second ShowExclusive first reverts the first.
  void ShowExclusive(int index);
  void RevertExclusive();
  // Hands the lazily loaded avatar assets to every slot's avatar, as soon as the slot holds one.
  // The waiting ends when the slot leaves the registry.
  void LazyBuild(engine::Scene& scene, const AvatarLazyAsset::Avatar& lazy);
  // Settles the secondary motion of every existing avatar, in slot order.
  void ForceDynamics(int iterations, float time);
  // A loaded part model and its options.
  struct PartToPut {
    const engine::Prefab* model;
    const std::vector<std::string>* options;
  };
  // Puts the part models onto an avatar, in order, as one update: each part's own changes in turn,
  // then what depends on the whole outfit once, so that the cost grows with the parts plus the
  // avatar's size, not with their product.
  void SetParts(Avatar& avatar, const std::vector<PartToPut>& parts);
  // Puts one loaded part model onto an avatar (an update of one part).
  void SetParts(Avatar& avatar, const engine::Prefab& partsModel, const std::vector<std::string>& options);

 private:
  // One part's own changes; false when the avatar took none (the update then needs no refresh).
  bool PutPart(Avatar& avatar, const engine::Prefab& partsModel, const std::vector<std::string>& options);

  std::vector<std::shared_ptr<Slot>> slots_;
  int currentIndex_ = 0;
  std::vector<engine::Ref<engine::Renderer>> exclusive_;
};

}  // namespace avs
