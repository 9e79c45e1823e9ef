/*
 * Builds the type descriptions through which an avatar's settings are read and written by field
 * name. The four nested records are described on their own, and the outer description then refers
 * to them as its play, anim, hand and face fields. Each description is built once, on first use.
 */
#include "common/AvatarStatus.h"

namespace avs {

using engine::TypeBuilder;

const engine::TypeInfo& AvatarStatus::PlayStatus::StaticType() {
  // The registered name is a separate string from the C++ type name: PlayStatus is known as
  // "AvatarPlayController.Status". Renaming the struct therefore leaves the registered name as it
  // was, and the two must be kept in step by hand.
  static const engine::TypeInfo t = TypeBuilder<PlayStatus>("AvatarPlayController.Status")
                                        .Field("fixedGender", &PlayStatus::fixedGender)
                                        .Field("gender", &PlayStatus::gender)
                                        .Build();
  return t;
}
const engine::TypeInfo& AvatarStatus::AnimStatus::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<AnimStatus>("AvatarAnimatorController.Status")
                                        .Field("fixedPersona", &AnimStatus::fixedPersona)
                                        .Field("persona", &AnimStatus::persona)
                                        .Build();
  return t;
}
const engine::TypeInfo& AvatarStatus::HandStatus::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<HandStatus>("HandController.Status")
                                        .Field("handScale", &HandStatus::handScale)
                                        .Field("deviceScale", &HandStatus::deviceScale)
                                        .Build();
  return t;
}
const engine::TypeInfo& AvatarStatus::FaceStatus::StaticType() {
  // A field left out of this chain still compiles but is absent from the description, so a new
  // member needs its own Field line here.
  static const engine::TypeInfo t = TypeBuilder<FaceStatus>("AvatarFacePoint.Status")
                                        .Field("headScale", &FaceStatus::headScale)
                                        .Field("targetOffset", &FaceStatus::targetOffset)
                                        .Build();
  return t;
}
const engine::TypeInfo& AvatarStatus::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<AvatarStatus>("Avatar.Status")
                                        .Field("useShaderReload", &AvatarStatus::useShaderReload)
                                        .Field("play", &AvatarStatus::play)
                                        .Field("anim", &AvatarStatus::anim)
                                        .Field("hand", &AvatarStatus::hand)
                                        .Field("face", &AvatarStatus::face)
                                        .Field("vrm", &AvatarStatus::vrm)
                                        .Build();
  return t;
}

}  // namespace avs
