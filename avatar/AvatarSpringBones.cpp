/*
 * Gathers the spring bones below a root into a list that each Collect rebuilds, then steps those
 * still present and enabled as one set.
 */
#include "avatar/AvatarSpringBones.h"

namespace avs {

void AvatarSpringBones::Collect(engine::GameObject& root) {
  bones_.clear();
  for (engine::SpringBone* bone : root.GetComponentsInChildren<engine::SpringBone>(true)) {
    bone->SetDriven(true);
    bones_.emplace_back(bone);
  }
}

void AvatarSpringBones::Step(float dt) {
  stepping_.clear();
  for (const auto& ref : bones_)
    if (engine::SpringBone* bone = ref.get(); bone && bone->isActiveAndEnabled()) stepping_.push_back(bone);
  set_.Step(stepping_, dt);
}

}  // namespace avs
