#include "avatar/Avatar.h"

#include "assets/AvatarCommonAsset.h"
#include "common/VrmPlimoData.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/math/Euler.h"
#include "parts/hair/PartsHair.h"

namespace avs {

using engine::TypeBuilder;

const engine::TypeInfo& Avatar::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<Avatar>("Avatar")
                                        .Base<engine::Behaviour>()
                                        .Field("isPlimo", &Avatar::isPlimo)
                                        .Field("parts", &Avatar::parts)
                                        .Field("shapeShifter", &Avatar::shapeShifter)
                                        .Field("accessory", &Avatar::accessory)
                                        .Field("status", &Avatar::status)
                                        .Build();
  return t;
}

void Avatar::PreBuild(const Status& preset) { status = preset; }

void Avatar::PreBuild(const AvatarPrefabStatus& preset) {
  status = preset.status;
  if (!preset.view.statuses.empty()) preBuildView = preset.view;
}

bool Avatar::Build(const AvatarCommonAsset& common) {
  // The per-avatar controllers (face, play, motion, hands, IK, face point, blink, transform, body
  // scale, gadgets, effects) are created and wired here as they join the avatar.
  bool ok = true;
  if (isPlimo) {
    AvatarShapeShifter* shifter = shapeShifter.get();
    if (!shifter || !parts || !accessory) {
      engine::Debug::LogError("Avatar: the parts avatar \"" + gameObject().name() +
                              "\" lacks its parts controller, shape shifter or accessory controller; it takes no parts");
      ok = false;
    } else if (shifter->Build()) {
      parts->Build(shifter->modelRoot());
    } else {
      ok = false;
    }
  } else if (!accessory) {
    accessory = &gameObject().AddComponent<AccessoryController>();
    accessory->PreBuild();
  }
  partsReady_ = isPlimo && ok;
  boneScale_ = std::make_unique<BoneScaleController>(
      gameObject(), std::dynamic_pointer_cast<const BoneScaleVariant>(common.boneScales));
  hairColorBook_ = std::dynamic_pointer_cast<const ColorProxyBook>(common.hairColorBook);
  skinColorBook_ = std::dynamic_pointer_cast<const ColorProxyBook>(common.skinColorBook);
  if (AccessoryController* a = accessory.get()) a->Build(gameObject());
  BuildMotion(common);
  springBones_.Collect(gameObject());
  if (!ik_) {
    IKController& ik = gameObject().AddComponent<IKController>();
    ik.Build(isPlimo, std::dynamic_pointer_cast<const FaceTrackerStatus>(common.faceTrackerStatus));
    ik_ = &ik;
    AvatarAutoBlink& blink = gameObject().AddComponent<AvatarAutoBlink>();
    autoBlink_ = &blink;
    // The blinker's values show only while tracking is not live (the host's eye values then rule).
    blinkSub_ = blink.OnUpdateBlink().Subscribe([this](const AvatarAutoBlink::Blink& b) {
      if (trackerLive()) return;
      if (IFacialExpression* f = face()) f->SetBlink(b.left, b.right);
    });
  }
  frame.tracking = engine::Ref<IFrameStep>(ik_.get(), &ik_->trackingStep());
  frame.eyes = engine::Ref<IFrameStep>(this, &eyesStep_);
  frame.ik = engine::Ref<IFrameStep>(ik_.get(), &ik_->ikStep());
  frame.springBones = engine::Ref<IFrameStep>(this, &springBones_);
  if (partsReady_) frame.blendShapes = engine::Ref<IFrameStep>(shapeShifter.get());
  scene().EveryUpdate(*this, [this] { Update(scene().time().deltaTime()); });
  scene().EveryLateUpdate(*this, [this] { LateUpdate(scene().time().deltaTime()); });
  SetStatus(status);
  built_ = true;
  return ok;
}

namespace {

void Run(const engine::Ref<IFrameStep>& step, float dt) {
  if (IFrameStep* s = step.get()) s->Step(dt);
}

}  // namespace

// The avatar's frame, written once. Everything an avatar does per frame happens in one of these
// steps, in this order.
void Avatar::Update(float dt) {
  // Queued actions (part changes, settings) first, so every controller below sees this frame's state.
  worker_.Step();
  // The tracking target: this frame's face and hand input becomes the target the eyes, the mouth
  // and IK read, so it comes before all of them.
  Run(frame.tracking, dt);
  // Eyes and blink: the gaze and blink weights of this frame, from tracking or the avatar's own blink.
  Run(frame.eyes, dt);
  // The mouth: vowel weights from the host or lip sync, after the tracking values they may follow.
  Run(frame.mouth, dt);
  // Motion triggers set the animator's parameters; the animator reads them next, in the late update.
  Run(frame.motion, dt);
}

void Avatar::LateUpdate(float dt) {
  // The animator stage: the state machine advances with this frame's parameters and writes the pose.
  Run(frame.animator, dt);
  // IK corrects the animated pose toward the tracking target; it must start from the animator's pose.
  Run(frame.ik, dt);
  // A placement point mode moves the root so that its point (face, body, a hand) stays where it was
  // put, reading the final pose; spring bones then follow the moved root.
  Run(frame.placement, dt);
  // Spring bones read the body's final pose (after IK); earlier, hair and clothes would trail a frame.
  Run(frame.springBones, dt);
  // Blend-shape proxies write every face weight set this frame (eyes, mouth, emotion), last. A VRM
  // avatar's look-at turns its eyes here too: it reads the head's final pose.
  Run(frame.blendShapes, dt);
}

IFacialExpression* Avatar::face() const {
  if (partsReady_) return shapeShifter.get();
  return isPlimo ? nullptr : vrmFace.get();
}

void Avatar::ForceDynamics(int iterations, float time) {
  if (IFacialExpression* f = face()) f->ForceDynamics(iterations, time);
}

void Avatar::LazyBuild(const AvatarLazyAsset::Avatar& lazy) {
  // Each variant is taken once: the play assets choose the controllers, the persona assets
  // replace clips in them.
  auto play = std::dynamic_pointer_cast<const AvatarPlayVariant>(lazy.play);
  auto persona = std::dynamic_pointer_cast<const AvatarPersonaVariant>(lazy.persona);
  if (!current.isReadyPlayLazy && lazy.hasPlayCache()) {
    current.isReadyPlayLazy = true;
    if (AvatarAnimatorController* a = animatorController_.get(); a && play) a->LazyBuildPlay(*play);
    if (AvatarPlayController* p = play_.get(); p && play) p->LazyBuild(play);
  }
  if (!current.isReadyPersonaLazy && lazy.hasPersonaCache()) {
    current.isReadyPersonaLazy = true;
    if (AvatarAnimatorController* a = animatorController_.get(); a && persona) a->LazyBuildPersona(*persona);
  }
}

void Avatar::Init() {
  // At the origin, turned to face the camera, scale 1.
  placement_.SetMode(AvatarTransform::Mode::Default);
  placement_.SetPositionAndRotation(glm::vec3(0), engine::QuatFromEuler({0, 180, 0}));
  placement_.SetScale(glm::vec3(1));
  if (AvatarPlayController* p = play_.get()) p->SetPlay(p->Current().play);
  ForceDynamics(1, 1);  // one settling step of the secondary motion
}

void Avatar::Reset() { status = Status{}; }

void Avatar::SetStatus(const Status& s) {
  status = s;
  if (AvatarPlayController* p = play_.get()) p->SetStatus(status.play);
  if (AvatarAnimatorController* a = animatorController_.get()) a->SetStatus(status.anim);
  if (HandController* h = hands_.get()) h->SetStatus(status.hand);
  if (AvatarFacePoint* f = facePoint_.get()) f->SetStatus(status.face);
  if (built_) placement_.Apply();
  subUpdateStatus.Publish(status);
}

void Avatar::OnPreUpdateParts(engine::GameObject& model) {
  if (!partsReady_) return;
  shapeShifter->OnPreUpdateParts(model);
  accessory->OnPreUpdateParts(model);
}

void Avatar::OnPartApplied(engine::GameObject& model) {
  if (!partsReady_) return;
  if (model.GetComponent<PartsHair>()) hairChanged_ = true;
  TakeClothesClips(model);
}

void Avatar::OnUpdateParts() {
  if (!partsReady_) return;
  AvatarShapeShifter& shifter = *shapeShifter;
  // The garment's animator-avatar index also goes into the state record, where the accessory
  // selectors read it.
  if (const AvatarClothes* clothes = shifter.clothes.get()) current.avatar = clothes->current.avatar;
  if (const AvatarHead* head = shifter.head.get())
    boneScale_->SetPostfix(head->current.boneScalePresetPostfix.value_or(std::string()));
  shifter.OnUpdateParts(accessory.get());
  accessory->OnUpdateParts(hairChanged_, engine::Ref<const int>(this, &current.avatar));
  hairChanged_ = false;
  springBones_.Collect(gameObject());  // the parts brought or took spring bones
  UpdateClothesOverrider();
}

void Avatar::OnDiscard() {
  if (AccessoryController* a = accessory.get()) a->OnDiscard();
  if (HandController* h = hands_.get()) h->OnDiscard();
  subNofityDiscard.Publish(&gameObject());
}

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

void Avatar::SetEmotion(EmotionType emotion, EmotionSubType sub) {
  if (current.isPlayingFacialEvent) return;  // dropped while a facial event plays
  if (AvatarPlayController* p = play_.get()) p->UpdateEmotion(emotion, sub);
  if (IFacialExpression* f = face()) f->SetEmotion(emotion, sub);
}
void Avatar::SetMouthFigure(std::string_view key, float value) {
  if (IFacialExpression* f = face()) f->SetMouthWeight(key, value);
}
// The host's eye values reach the face only while the face tracker is actually live; otherwise the
// avatar blinks on its own and drops them.
void Avatar::SetEyeFigure(float left, float right) {
  if (!trackerLive()) return;
  if (IFacialExpression* f = face()) f->SetBlink(left, right);
}
bool Avatar::trackerLive() const {
  const IKController* ik = ik_.get();
  return ik && ik->tracker() && ik->tracker()->actualActive();
}
void Avatar::EyesStep::Step(float dt) {
  if (AvatarAutoBlink* b = avatar->autoBlink_.get()) b->Step(dt);
  if (!avatar->canTakeParts()) return;
  if (AvatarEyes* eyes = avatar->shapeShifter->eyes.get()) eyes->UpdateGaze(dt);
}
void Avatar::SetGaze(bool active) {
  if (IFacialExpression* f = face()) f->SetGaze(active);
}
void Avatar::SetTrackerActive(bool active) {
  if (IKController* ik = ik_.get()) ik->SetTrackerActive(active);
}
bool Avatar::SetTrackerTarget(const FaceTracker::Track& track) {
  IKController* ik = ik_.get();
  return ik && ik->SetTrackerTarget(track);
}
void Avatar::SetMimic(MimicMode mode) {
  mimic_ = mode;
  if (IKController* ik = ik_.get()) ik->SetMimic(mode);
}
void Avatar::SetBoneScale(std::string_view preset) {
  if (boneScale_) boneScale_->SetBoneScale(preset);
  placement_.Apply();  // the body points moved
  subBoneScale.Publish(std::string(preset));
}
void Avatar::SetBustScale(std::string_view key) {
  if (!partsReady_) return engine::Debug::LogError("Avatar: SetBustScale needs a parts avatar; ignored");
  shapeShifter->SetBustScale(std::string(key));
}

namespace {

void SetColorFrom(Avatar& avatar, const std::shared_ptr<const ColorProxyBook>& book, PartsType type,
                  const engine::Color& color, const char* setter) {
  if (!avatar.canTakeParts()) return engine::Debug::LogError(std::string("Avatar: ") + setter + " needs a parts avatar; ignored");
  if (!book) return engine::Debug::LogError(std::string("Avatar: ") + setter + ": the common asset has no colour book; ignored");
  avatar.shapeShifter->SetColor(type, book->GetProxy(color));
}

}  // namespace

void Avatar::SetHairColor(const engine::Color& color) { SetColorFrom(*this, hairColorBook_, PartsType::Hair, color, "SetHairColor"); }
void Avatar::SetSkinColor(const engine::Color& color) { SetColorFrom(*this, skinColorBook_, PartsType::Body, color, "SetSkinColor"); }

}  // namespace avs
