/*
 * Wires one model's proxy, look-at, manager and blinker together and gates the face calls that
 * reach them. Build must come first; before it, these calls at most store settings, locks, the
 * forced gaze or the last emotion. Blink and mouth values pass while their lock is off, and
 * SetFacialEvent sets the locks. Step turns the eyes and then applies the proxy, so look presets
 * set by the look-at are written in the same frame.
 */
#include "vrm/VrmPlimoBuilder.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/springbone/SpringBone.h"

namespace avs {

void VrmPlimoBuilder::Build(Model model) {
  // The proxy is filled first because the look-at, manager and blinker made below work on this
  // member. They are remade together, so the manager does not keep a look-at from an earlier
  // Build.
  proxy_ = std::move(model.proxy);
  lookAt_.reset();
  if (model.firstPerson && model.head)
    lookAt_ = std::make_unique<VrmLookAt>(*model.firstPerson, *model.head, model.leftEye, model.rightEye, &proxy_);
  manager_ = std::make_unique<VrmManager>(proxy_, lookAt_.get());
  manager_->Build();
  blinker_ = std::make_unique<EmotionalBlinker>(proxy_);
  hips_ = model.hips;
  SetSettings(VrmSettings{});
  // The starting values: both locks off and no gaze override, which leaves a neutral face.
  eyeLock_ = mouthLock_ = true;
  // The setters return early on an unchanged value, so the fields hold the opposite value
  // beforehand to make these calls run in full.
  SetEyeLock(false);
  SetMouthLock(false);
  forceGaze_ = FacialForceGaze::Gaze;
  SetForceGaze(FacialForceGaze::None);
}

void VrmPlimoBuilder::SetSettings(const VrmSettings& s) {
  settings_ = s;
  if (!manager_) return;
  manager_->SetSttaus(s);
  blinker_->SetSttaus(s);
  for (auto* r : gameObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
    for (const auto& m : r->sharedMaterials) {
      if (!m || !m->shader() || m->shader()->name != "VRM/MToon") continue;
      // The mode is cut to an int, so non-finite and out-of-range floats are filtered first: 2.7
      // passes and becomes 2, 3 is left alone.
      if (const float mode = m->GetFloat("_BlendMode"); s.mtoonReset && std::isfinite(mode) && mode >= 0 && mode < 3)
        m->SetBlendMode(int(mode));
      if (s.mtoonNoMatCap) m->SetTexture("_SphereAdd", nullptr);
      if (s.mtoonNoOutline) {
        m->SetFloat("_OutlineWidthMode", 0);
        m->SetFloat("_OutlineWidth", 0);
        m->DisableKeyword("MTOON_OUTLINE_WIDTH_WORLD");
        m->DisableKeyword("MTOON_OUTLINE_WIDTH_SCREEN");
      }
    }
  // The model's root: the hips' parent, or the hips themselves. The avatar's own object is left to
  // its placement.
  engine::Transform* root = hips_.get();
  if (root && s.useHipParentAsRoot) root = root->parent();
  // Hips without a parent give a null root when the parent is asked for, and then no scale is set.
  // The value replaces the local scale instead of multiplying it, so repeated calls do not
  // compound.
  if (root && root != &transform() && std::isfinite(s.rootScale) && s.rootScale > 0)
    root->setLocalScale(glm::vec3(s.rootScale));
}

void VrmPlimoBuilder::SetBlink(float left, float right) {
  if (blinker_ && !eyeLock_) blinker_->SetBlink(left, right);
}

void VrmPlimoBuilder::SetMouthWeight(std::string_view key, float value) {
  if (manager_ && !mouthLock_) manager_->SetMouth(key, value);
}

void VrmPlimoBuilder::SetEmotion(EmotionType emotion, EmotionSubType sub) {
  // Remembered even when `sub` leaves out the eyes, since SetMouthLock shows this emotion again on
  // release.
  lastEmotion_ = emotion;
  if (!manager_ || (sub != EmotionSubType::All && sub != EmotionSubType::Eye)) return;
  blinker_->SetEmotion(emotion);
  manager_->SetFace(emotion, settings_.useJoyAsHappy);
}

void VrmPlimoBuilder::SetExtra(const AnimationCommand& command) {
  if (!manager_ || !command.valid) return;
  manager_->SetFaceByCommand(command, settings_.useJoyAsHappy || settings_.useJoyAtExtra);
  manager_->SetMouthByCommand(command, settings_.closeMouthAtExtra);
}

void VrmPlimoBuilder::SetFacialEvent(const FacialEvent& event) {
  if (event.type == FacialEventType::None) return;
  SetEyeLock(event.forceStopBlink);
  SetMouthLock(event.forceStopLipSync);
  SetForceGaze(event.forceGaze);
}

void VrmPlimoBuilder::SetGaze(bool active) {
  if (!manager_) return;
  FindCamera();
  manager_->SetGaze(active);
}

void VrmPlimoBuilder::SetEyeLock(bool lock) {
  if (lock == eyeLock_) return;
  eyeLock_ = lock;
  if (!lock && blinker_) blinker_->SetBlink(0, 0);
}

void VrmPlimoBuilder::SetMouthLock(bool lock) {
  if (lock == mouthLock_) return;
  mouthLock_ = lock;
  if (lock || !manager_) return;
  manager_->SetFace(lastEmotion_, settings_.useJoyAsHappy);
  manager_->SetMouth("Normal", 0);  // not a vowel: closes the mouth
}

void VrmPlimoBuilder::SetForceGaze(FacialForceGaze gaze) {
  if (gaze == forceGaze_) return;
  forceGaze_ = gaze;
  if (!manager_) return;
  FindCamera();
  manager_->SetForceGaze(gaze);
}

void VrmPlimoBuilder::FindCamera() {
  engine::Camera* camera = engine::Camera::Main(scene());
  manager_->SetCamera(camera ? engine::Ref<engine::Transform>(&camera->transform()) : nullptr);
  nextCameraLookup_ = scene().time().frameCount() + 60;
}

void VrmPlimoBuilder::ForceDynamics(int iterations, float time) {
  engine::SpringBone::ForceDynamics(gameObject(), iterations, time);
}

void VrmPlimoBuilder::Step(float) {
  if (!manager_) return;
  if (lookAt_) {
    // A gaze that lost its camera (none yet, or destroyed) looks for one again once a second: the
    // lookup walks the whole scene.
    if (manager_->gazing() && !lookAt_->hasTarget() && scene().time().frameCount() >= nextCameraLookup_) {
      // FindCamera merely stores the camera in the manager, so ApplyGaze has to follow to make it
      // the target. When none is found at frame 300, the next try comes at frame 360.
      FindCamera();
      manager_->ApplyGaze();
    }
    lookAt_->Step();
  }
  proxy_.Apply();
}

}  // namespace avs
