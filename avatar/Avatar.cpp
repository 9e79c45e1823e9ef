#include "avatar/Avatar.h"

#include "assets/AvatarCommonAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/math/Euler.h"
#include "vrm/VrmPlimoData.h"

namespace avs {

using engine::TypeBuilder;

const engine::TypeInfo& Avatar::Status::PlayStatus::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<PlayStatus>("AvatarPlayController.Status")
                                        .Field("fixedGender", &PlayStatus::fixedGender)
                                        .Field("gender", &PlayStatus::gender)
                                        .Build();
  return t;
}
const engine::TypeInfo& Avatar::Status::AnimStatus::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<AnimStatus>("AvatarAnimatorController.Status")
                                        .Field("fixedPersona", &AnimStatus::fixedPersona)
                                        .Field("persona", &AnimStatus::persona)
                                        .Build();
  return t;
}
const engine::TypeInfo& Avatar::Status::HandStatus::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<HandStatus>("HandController.Status")
                                        .Field("handScale", &HandStatus::handScale)
                                        .Field("deviceScale", &HandStatus::deviceScale)
                                        .Build();
  return t;
}
const engine::TypeInfo& Avatar::Status::FaceStatus::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<FaceStatus>("AvatarFacePoint.Status")
                                        .Field("headScale", &FaceStatus::headScale)
                                        .Field("targetOffset", &FaceStatus::targetOffset)
                                        .Build();
  return t;
}
const engine::TypeInfo& Avatar::Status::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<Status>("Avatar.Status")
                                        .Field("useShaderReload", &Status::useShaderReload)
                                        .Field("play", &Status::play)
                                        .Field("anim", &Status::anim)
                                        .Field("hand", &Status::hand)
                                        .Field("face", &Status::face)
                                        .Field("vrm", &Status::vrm)
                                        .Build();
  return t;
}
const engine::TypeInfo& Avatar::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<Avatar>("Avatar")
                                        .Base<engine::Behaviour>()
                                        .Field("isPlimo", &Avatar::isPlimo)
                                        .Field("status", &Avatar::status)
                                        .Build();
  return t;
}

void Avatar::PreBuild(const Status& preset) { status = preset; }

void Avatar::Build(const AvatarCommonAsset& common) {
  // The per-avatar controllers (face, play, motion, hands, IK, face point, blink, transform, body
  // scale, gadgets, effects) are created and wired here as they join the avatar.
  scene().EveryUpdate(*this, [this] { worker_.Step(); });
  SetStatus(status);
  built_ = true;
}

void Avatar::LazyBuild(const AvatarLazyAsset::Avatar& lazy) {
  if (!current.isReadyPlayLazy && lazy.hasPlayCache()) current.isReadyPlayLazy = true;
  if (!current.isReadyPersonaLazy && lazy.hasPersonaCache()) current.isReadyPersonaLazy = true;
}

void Avatar::Init() {
  engine::Transform& t = transform();
  t.setLocalPosition(glm::vec3(0));
  t.setLocalRotation(engine::QuatFromEuler({0, 180, 0}));
  t.setLocalScale(glm::vec3(1));
}

void Avatar::Reset() { status = Status{}; }

void Avatar::SetStatus(const Status& s) { status = s; }

void Avatar::OnPreUpdateParts(engine::GameObject&) {}
void Avatar::OnUpdateParts(engine::GameObject&) {}

void Avatar::OnDiscard() { subNofityDiscard.Publish(&gameObject()); }

VrmPlimoData Avatar::ToVrmData() const {
  VrmPlimoData data;
  data.vrm.name = gameObject().name();
  data.vrm.path = gameObject().name();
  data.vrm.coder = VrmPlimoData::Coder::Raw;
  data.avatar.status = status;
  return data;
}

void Avatar::SetActive(bool active) {
  gameObject().SetActive(active);
  subNofityActive.Publish(active);
}

void Avatar::SetPlay(Play) {}
void Avatar::SetGender(Gender) {}
void Avatar::SetEmotion(EmotionType, EmotionSubType) {
  if (current.isPlayingFacialEvent) return;  // dropped while a facial event plays
}
void Avatar::SetMouthFigure(std::string_view, float) {}
void Avatar::SetEyeFigure(float, float) {}
void Avatar::SetGaze(bool) {}
void Avatar::SetTrackerActive(bool) {}
void Avatar::SetMimic(MimicMode) {}
void Avatar::SetMotionTrigger(std::string_view) {}
void Avatar::SetPersona(std::string_view) {}
void Avatar::SetBoneScale(std::string_view) {}
void Avatar::SetBustScale(std::string_view) {
  if (!isPlimo) engine::Debug::LogError("Avatar: SetBustScale needs a parts avatar; ignored");
}
void Avatar::SetHairColor(const engine::Color&) {
  if (!isPlimo) engine::Debug::LogError("Avatar: SetHairColor needs a parts avatar; ignored");
}
void Avatar::SetSkinColor(const engine::Color&) {
  if (!isPlimo) engine::Debug::LogError("Avatar: SetSkinColor needs a parts avatar; ignored");
}

}  // namespace avs
