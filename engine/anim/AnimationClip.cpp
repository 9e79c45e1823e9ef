/*
 * Describes animation events and clips to the engine's type system by field name. Each description
 * is a function-local static, built on the first call and shared by later ones.
 */
#include "engine/anim/AnimationClip.h"

namespace engine {

const TypeInfo& AnimationEvent::StaticType() {
  static const TypeInfo t = TypeBuilder<AnimationEvent>("AnimationEvent")
                                .Field("time", &AnimationEvent::time)
                                .Field("functionName", &AnimationEvent::functionName)
                                .Field("stringParameter", &AnimationEvent::stringParameter)
                                .Build();
  return t;
}

const TypeInfo& AnimationClip::StaticType() {
  // The clip's `name`, which the Animator prints in a warning, is inherited from DataAsset and so
  // has no entry here.
  static const TypeInfo t = TypeBuilder<AnimationClip>("AnimationClip")
                                .Field("length", &AnimationClip::length)
                                .Field("loop", &AnimationClip::loop)
                                .Field("humanoid", &AnimationClip::humanoid)
                                .Field("legLength", &AnimationClip::legLength)
                                .Field("curves", &AnimationClip::curves)
                                .Field("events", &AnimationClip::events)
                                .Build();
  return t;
}

}  // namespace engine
