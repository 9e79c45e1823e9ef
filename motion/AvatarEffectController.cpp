/*
 * Hangs a sphere collider on the head bone and remembers, per trigger text, the scene time of the
 * last accepted effect. Build clears those times even when the rig has no head bone.
 */
#include "motion/AvatarEffectController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/physics/SphereCollider.h"

namespace avs {

const engine::TypeInfo& AvatarEffectController::StaticType() {
  static const engine::TypeInfo t =
      engine::TypeBuilder<AvatarEffectController>("AvatarEffectController").Base<engine::Behaviour>().Build();
  return t;
}

void AvatarEffectController::Build(const engine::HumanoidBoneMap::Bones& bones, const engine::PhysicsMaterial& physics) {
  timeStamps_.clear();
  engine::Transform* headBone = bones.Get("head");
  if (!headBone) {
    engine::Debug::LogWarning("AvatarEffectController: \"" + gameObject().name() + "\" has no humanoid head bone; effects cannot hit it");
    return;
  }
  engine::GameObject& head = scene().CreateGameObject("Effect_Head", headBone);
  head_ = &head.transform();
  auto& collider = head.AddComponent<engine::SphereCollider>();
  collider.radius = kHeadRadius;
  collider.material = physics;
}

// A dropped effect does not move the reference time, so a steady stream still gets through: with
// `skipOut` 3 and an effect accepted at 10, one at 12 is dropped and one at 13 is accepted. A
// cool-down that is not finite blocks nothing.
bool AvatarEffectController::SkipOut(std::string_view trigger, float skipOut) {
  if (trigger.empty()) return true;
  const double now = scene().time().time();
  auto it = timeStamps_.find(trigger);
  if (it != timeStamps_.end() && std::isfinite(skipOut) && now < it->second + skipOut) return true;
  if (it == timeStamps_.end()) timeStamps_.emplace(std::string(trigger), now);
  else it->second = now;
  return false;
}

}  // namespace avs
