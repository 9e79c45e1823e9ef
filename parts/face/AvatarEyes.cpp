/*
 * Drives the eye and blink blend shapes, the gaze and the brow look of an avatar's face. Two
 * states are kept: `stationary` holds the ordinary values, and `extra` holds those used while a
 * facial event runs. Setters store into them and call Apply, which passes weights to the
 * blend-shape proxy for later writing by its tick. `canBlink_` is the gate between the sources:
 * when it is false, ordinary setters are only remembered and animation commands get through. Build
 * must run before the rest, and Reflesh brings brow changes to the materials.
 */
#include "parts/face/AvatarEyes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "parts/face/PartsBrows.h"
#include "parts/face/PartsEyes.h"
#include "parts/hair/PartsHair.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

const TypeInfo& AvatarEyes::Preset::StaticType() {
  static const TypeInfo t = TypeBuilder<Preset>("AvatarEyes.Preset")
                                .Base<FacePreset>()
                                .Field("emotions", &Preset::emotions)
                                .Field("blinks", &Preset::blinks)
                                .Build();
  return t;
}

const TypeInfo& AvatarEyes::Blow::StaticType() {
  static const TypeInfo t =
      TypeBuilder<Blow>("AvatarEyes.Blow").Field("skin", &Blow::skin).Field("shaderName", &Blow::shaderName).Build();
  return t;
}

const TypeInfo& AvatarEyes::StaticType() {
  static const TypeInfo t = TypeBuilder<AvatarEyes>("AvatarEyes")
                                .Base<engine::Behaviour>()
                                .Field("preset", &AvatarEyes::preset)
                                .Field("gazer", &AvatarEyes::gazer)
                                .Field("blows", &AvatarEyes::blows)
                                .Build();
  return t;
}

void AvatarEyes::Build(engine::GameObject& root) {
  useExtra_ = false;
  canBlink_ = true;
  face_.Build(*this, root, preset);
  camera_ = engine::Camera::Main(scene());
}

namespace {

// The finite test comes first because clamping alone would not turn NaN into a usable weight. With
// a fallback of 0.3, an input of 1.4 gives 1, while NaN or infinity gives 0.3.
float Weight(float v, float fallback) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback; }

}  // namespace

void AvatarEyes::SetBlink(float left, float right) {
  stationary.left = Weight(left, stationary.left);
  stationary.right = Weight(right, stationary.right);
  // While blinking is blocked, `extra` belongs to the running event, so only `stationary` takes
  // the new weights.
  if (canBlink_) {
    extra.left = stationary.left;
    extra.right = stationary.right;
  }
  Apply(false);
}

void AvatarEyes::SetEmotion(EmotionType emotion, EmotionSubType sub) {
  if (sub != EmotionSubType::All && sub != EmotionSubType::Eye) return;
  stationary.emotion = emotion;
  if (canBlink_) extra.emotion = emotion;
  Apply(false);
}

void AvatarEyes::SetExtra(const AnimationCommand& command) {
  // Commands are taken only while blinking is blocked, the opposite condition to the ordinary
  // setters.
  if (!command.valid || canBlink_ || command.useBlendShape) return;
  extra.emotion = command.eyeEmotion;
  extra.left = Weight(command.leftEyeOpen, extra.left);
  extra.right = Weight(command.rightEyeOpen, extra.right);
  // Forced, because Apply would otherwise return at once with `canBlink_` false.
  Apply(true);
}

void AvatarEyes::SetFacialEvent(const FacialEvent& event) {
  if (event.type == FacialEventType::Start) {
    canBlink_ = !event.forceStopBlink;
    gazer.ForceGaze = event.forceGaze;
    useExtra_ = true;
    // Seeding `extra` from `stationary` makes the event begin with the expression already on the
    // face, until a command changes it.
    extra.emotion = stationary.emotion;
    extra.left = stationary.left;
    extra.right = stationary.right;
    Apply(true);
  } else if (event.type == FacialEventType::End) {
    canBlink_ = !event.forceStopBlink;
    gazer.ForceGaze = event.forceGaze;
    useExtra_ = false;
    stationary.left = stationary.right = 0;
    // Forced so that the ordinary state is written even when the end event keeps blinking blocked.
    Apply(true);
  }
}

void AvatarEyes::UpdateGaze(float dt) {
  // The main camera is captured once and looked up again only when it is gone, at most once a
  // second: the lookup walks the whole scene.
  const engine::Camera* camera = camera_.get();
  // The wait is counted in frames and begins after each lookup, whether or not it found a camera:
  // one made at frame 100 allows the next at frame 160. Until a camera is found the gazer is given
  // null.
  if (!camera && scene().time().frameCount() >= nextCameraLookup_) {
    camera_ = engine::Camera::Main(scene());
    camera = camera_.get();
    nextCameraLookup_ = scene().time().frameCount() + 60;
  }
  if (camera) {
    const glm::vec3 p = camera->transform().position();
    gazer.UpdateGaze(dt, &p);
  } else {
    gazer.UpdateGaze(dt, nullptr);
  }
}

void AvatarEyes::Apply(bool force) {
  if (!canBlink_ && !force) return;
  BlendShapeProxy* proxy = face_.proxy();
  if (!proxy) return;
  State& s = currentState();
  // `s` is a reference, so these zeros go into the stored state and not just into this write. They
  // remain after the emotion changes, until new blink weights are set.
  if (s.emotion == EmotionType::Happy) s.left = s.right = 0;
  face_.ShowOne(preset.emotions.get(), FaceMeshes::EmotionTarget(s.emotion), 1.0f);
  if (preset.blinks)
    for (const auto& a : preset.blinks->addresses)
      proxy->SetValue(a, a.target == "Left" ? s.left : a.target == "Right" ? s.right : 0.0f);
  proxy->Apply();
}

void AvatarEyes::Replace(const IHeadParts& parts, SkinBinder& binder) {
  if (const auto* eyes = dynamic_cast<const PartsEyes*>(&parts)) {
    face_.Replace(binder, eyes->meshReplaceTargets, &eyes->blendShapeTargets);
  } else if (const auto* brows = dynamic_cast<const PartsBrows*>(&parts)) {
    // The brow texture and the hair's layer go into both states, so the look does not change when
    // an event starts or ends. They reach the materials at the next Reflesh.
    stationary.browTex = extra.browTex = brows->texture;
  } else if (const auto* hair = dynamic_cast<const PartsHair*>(&parts)) {
    stationary.blowLayer = extra.blowLayer = hair->blowLayer;
  }
}

void AvatarEyes::UpdateBlendShapeTargets(const std::vector<BlendShapeBag>& bags) {
  face_.UpdateBlendShapeTargets({preset.emotions.get(), preset.blinks.get()}, bags);
}

void AvatarEyes::Reflesh() {
  gazer.Reflesh();
  ApplyBrow();
}

void AvatarEyes::ApplyBrow() {
  for (const Blow& blow : blows) {
    engine::SkinnedMeshRenderer* r = blow.skin.get();
    if (!r) continue;
    for (const auto& m : r->sharedMaterials) {
      // The renderer may carry other materials as well; only those whose shader has the configured
      // name are touched.
      if (!m || !m->shader() || m->shader()->name != blow.shaderName) continue;
      // Without a brow texture the material keeps the one it has, whereas the layer is written in
      // either case.
      if (current().browTex) m->SetTexture("_MainTex", current().browTex);
      m->SetFloat("_ZBlowLayer", static_cast<float>(current().blowLayer));
    }
  }
}

}  // namespace avs
