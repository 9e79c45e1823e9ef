#pragma once
#include <map>
#include <string>
#include <string_view>

#include "engine/anim/HumanoidBoneMap.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// The avatar's head as a target for gift effects ("Effect_Head" on the head bone, where the sphere
// collider that effects hit sits) and the per-trigger cool-down that filters the effects before
// they reach motions and gadgets.
class AvatarEffectController : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarEffectController)
 public:
  // Creates the head object; a rig without a head bone gets none (logged).
  void Build(const engine::HumanoidBoneMap::Bones& bones);
  engine::Transform* Head() const { return head_.get(); }

  // True when an effect with this trigger and cool-down is to be dropped: an empty trigger always,
  // and a trigger whose last accepted effect is less than `skipOut` seconds of scene time ago.
  // Otherwise the effect is accepted and becomes the trigger's new reference time.
  bool SkipOut(std::string_view trigger, float skipOut);

 private:
  engine::Ref<engine::Transform> head_;
  std::map<std::string, double, std::less<>> timeStamps_;
};

}  // namespace avs
