// Reflection of the motion data assets and their records.
#include "motion/AnimationClipOverrideProxyBook.h"
#include "motion/AvatarPersonaVariant.h"
#include "motion/AvatarPlayVariant.h"

namespace avs {

using engine::TypeBuilder;

// The quoted names are separate from the C++ members: renaming a member means changing its pointer
// here, while changing the string changes the name under which the field is described. The
// description is a function-local static, so it is built on the first call and the returned
// reference stays valid afterwards.
const engine::TypeInfo& AnimationClipOverrideProxy::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<AnimationClipOverrideProxy>("AnimationClipOverrideProxy")
                                        .Field("presetName", &AnimationClipOverrideProxy::presetName)
                                        .Field("controllerName", &AnimationClipOverrideProxy::controllerName)
                                        .Field("pairs", &AnimationClipOverrideProxy::pairs)
                                        .Build();
  return t;
}

// The book is registered as a data asset of its own in MotionTypes, while the single proxy above
// is not.
const engine::TypeInfo& AnimationClipOverrideProxyBook::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<AnimationClipOverrideProxyBook>("AnimationClipOverrideProxyBook")
                                        .Field("proxies", &AnimationClipOverrideProxyBook::proxies)
                                        .Build();
  return t;
}

// This record has no asset registration of its own in MotionTypes, so that list needs no change
// when a field is added here.
const engine::TypeInfo& AnimationVariant::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<AnimationVariant>("AnimationVariant")
                                        .Field("gender", &AnimationVariant::gender)
                                        .Field("play", &AnimationVariant::play)
                                        .Field("controller", &AnimationVariant::controller)
                                        .Build();
  return t;
}

// Both fields must stay listed, as a member left out of the builder is invisible to code that
// works from the type description.
const engine::TypeInfo& AvatarPlayVariant::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<AvatarPlayVariant>("AvatarPlayVariant")
                                        .Field("variants", &AvatarPlayVariant::variants)
                                        .Field("proxyOverriders", &AvatarPlayVariant::proxyOverriders)
                                        .Build();
  return t;
}

// Registered as a data asset beside the play variant.
const engine::TypeInfo& AvatarPersonaVariant::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<AvatarPersonaVariant>("AvatarPersonaVariant")
                                        .Field("proxyPersonas", &AvatarPersonaVariant::proxyPersonas)
                                        .Build();
  return t;
}

}  // namespace avs
