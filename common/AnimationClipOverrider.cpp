/*
 * Registers the clip-override pair and the component that holds a list of them with the engine's
 * type system. Each description is a function-local static, built on the first StaticType call and
 * returned by reference from then on.
 */
#include "common/AnimationClipOverrider.h"

namespace avs {

const engine::TypeInfo& AnimationClipOverridePair::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<AnimationClipOverridePair>("AnimationClipOverridePair")
                                        .Field("key", &AnimationClipOverridePair::key)
                                        .Field("clip", &AnimationClipOverridePair::clip)
                                        .Build();
  return t;
}

const engine::TypeInfo& AnimationClipOverrider::StaticType() {
  // Base names Behaviour, so the description covers the inherited part as well as the pairs.
  static const engine::TypeInfo t = engine::TypeBuilder<AnimationClipOverrider>("AnimationClipOverrider")
                                        .Base<engine::Behaviour>()
                                        .Field("pairs", &AnimationClipOverrider::pairs)
                                        .Build();
  return t;
}

}  // namespace avs
