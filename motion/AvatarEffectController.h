#pragma once
#include <map>
#include <string>
#include <string_view>

#include "common/AvatarEffect.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/rx/Subject.h"

namespace avs {

// The avatar's head as a target for gift effects ("Effect_Head" on the head bone, where the sphere
// collider that effects hit sits) and the per-trigger cool-down that filters the effects before
// they reach motions and gadgets.
class AvatarEffectController : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarEffectController)
 public:
  // The radius of the head sphere that gift effects hit.
  static constexpr float kHeadRadius = 0.1f;

  // Creates the head object with its sphere collider (surface `physics`, the common asset's); a rig
  // without a head bone gets none (logged).
  void Build(const engine::HumanoidBoneMap::Bones& bones, const engine::PhysicsMaterial& physics = {});
  engine::Transform* Head() const { return head_.get(); }

  // Called by the gift effects that touch this avatar: publishes the effect on OnEffect, unfiltered
  // (the avatar applies SkipOut before its motions and gadgets see it).
  void InvokeGiftEffect(const AvatarEffect& effect) { subEffect.Publish(effect); }
  engine::Subject<AvatarEffect>& OnEffect() { return subEffect; }

  // True when an effect with this trigger and cool-down is to be dropped: an empty trigger always,
  // and a trigger whose last accepted effect is less than `skipOut` seconds of scene time ago.
  // Otherwise the effect is accepted and becomes the trigger's new reference time.
  bool SkipOut(std::string_view trigger, float skipOut);

 private:
  engine::Ref<engine::Transform> head_;
  engine::Subject<AvatarEffect> subEffect;
  std::map<std::string, double, std::less<>> timeStamps_;
};

}  // namespace avs
