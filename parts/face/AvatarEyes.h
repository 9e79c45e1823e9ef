#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/AnimationCommand.h"
#include "common/EmotionType.h"
#include "common/FacialEvent.h"
#include "common/SkinBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/Camera.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "parts/blendshapes/BlendShapeAddressBook.h"
#include "parts/blendshapes/BlendShapeBag.h"
#include "parts/blendshapes/BlendShapeProxy.h"
#include "parts/face/EyesGazer.h"
#include "parts/face/FaceMeshes.h"
#include "parts/face/FacePreset.h"
#include "parts/face/IHeadParts.h"

namespace avs {

// The eyes of a parts avatar, on its model: the eye meshes the eyes parts bring, the index tables of
// the eye shapes (emotions and blinks), the brow texture and drawing layer, blinking and the gaze.
//
// Two states: `stationary`, fed by the host, the blinker and emotions, and `extra`, which a motion's
// facial event plays. While an event has stopped blinking (CanBlink false) only the motion's own
// commands move the eyes; host values still update `stationary` and show after the event's end.
// The happy eye shape always opens the eyes (blink values kept at 0). Weights reach the meshes
// through the proxy, which the avatar's update list steps.
class AvatarEyes : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarEyes)
 public:
  // The brows' drawing layer relative to the hair ("_ZBlowLayer"): Front draws them over the hair.
  enum class BlowLayer { Front = 0, Default = 4 };

  struct Preset : FacePreset {
    ENGINE_RECORD(Preset)
    std::shared_ptr<BlendShapeAddressBook> emotions;
    std::shared_ptr<BlendShapeAddressBook> blinks;
  };
  // Materials of `skin` on the shader named `shaderName` take the brow texture and layer.
  struct Blow {
    ENGINE_RECORD(Blow)
    engine::Ref<engine::SkinnedMeshRenderer> skin;
    std::string shaderName;
  };
  struct State {
    EmotionType emotion = EmotionType::Normal;
    float left = 0, right = 0;
    std::shared_ptr<engine::Texture2D> browTex;
    BlowLayer blowLayer = BlowLayer::Default;
  };

  Preset preset;
  EyesGazer gazer;
  std::vector<Blow> blows;
  State stationary;
  State extra;

  void Build(engine::GameObject& root);
  bool CanBlink() const { return canBlink_; }
  const State& current() const { return useExtra_ ? extra : stationary; }

  // Blink weights, 0 open .. 1 closed (clamped; non-finite values are ignored).
  void SetBlink(float left, float right);
  void SetEmotion(EmotionType emotion, EmotionSubType sub);
  void SetExtra(const AnimationCommand& command);
  void SetFacialEvent(const FacialEvent& event);
  void SetGaze(bool active) { gazer.IsGazing = active; }
  // One frame of the gaze, towards the scene's main camera.
  void UpdateGaze(float dt);

  void Replace(const IHeadParts& parts, SkinBinder& binder);
  void UpdateBlendShapeTargets(const std::vector<BlendShapeBag>& bags);
  void ApplyBlendShape() { Apply(true); }
  void Reflesh();
  // Writes the brow texture and layer into the brow materials.
  void ApplyBrow();
  BlendShapeProxy* proxy() const { return face_.proxy(); }

 private:
  void Apply(bool force);
  State& currentState() { return useExtra_ ? extra : stationary; }

  FaceMeshes face_;
  engine::Ref<engine::Camera> camera_;
  int64_t nextCameraLookup_ = 0;
  bool canBlink_ = true;
  bool useExtra_ = false;
};

}  // namespace avs
