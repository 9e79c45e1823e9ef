#include "avatar/AvatarManager.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "scene/Utility.h"

namespace avs {

void AvatarManager::Slot::SetAvatar(Avatar* avatar) {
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
  for (const auto& slot : slots_) out.push_back(slot->avatar());
  return out;
}

}  // namespace avs
