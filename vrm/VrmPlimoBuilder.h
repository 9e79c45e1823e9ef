#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "common/IFacialExpression.h"
#include "common/IFrameStep.h"
#include "common/VrmSettings.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "vrm/EmotionalBlinker.h"
#include "vrm/VrmBlendShapeProxy.h"
#include "vrm/VrmLookAt.h"
#include "vrm/VrmManager.h"

namespace avs {

// The face of a VRM avatar, on its root: answers the face operations of a parts avatar through the
// model's blend-shape proxy (emotions, vowels, blinks) and its look-at (gaze), under the avatar's
// VRM settings. Emotions for the eyes reach the blinker and the expression; mouth values reach the
// mouth unless a motion's facial event holds it, blink values the eyelids unless one holds them;
// the event's end opens the eyes and resets the face. Its frame step (the avatar's blend-shape
// slot, after the final pose) turns the eyes and writes the weights.
class VrmPlimoBuilder : public engine::Behaviour, public IFacialExpression, public IFrameStep {
 public:
  // What the loader found in the file. Without a first-person record or a head the model has no
  // look-at; without hips the root scale is ignored.
  struct Model {
    VrmBlendShapeProxy proxy;
    std::optional<engine::VrmFirstPerson> firstPerson;
    engine::Transform* head = nullptr;
    engine::Transform* leftEye = nullptr;
    engine::Transform* rightEye = nullptr;
    engine::Transform* hips = nullptr;
  };
  // Takes the model's face and puts it in its neutral state under default settings. The model's
  // renderers hold their own materials by then (the face and the toon settings change them).
  void Build(Model model);
  void SetSettings(const VrmSettings& settings);
  const VrmSettings& settings() const { return settings_; }

  void SetBlink(float left, float right) override;
  void SetMouthWeight(std::string_view key, float value) override;
  void SetEmotion(EmotionType emotion, EmotionSubType sub) override;
  void SetExtra(const AnimationCommand& command) override;
  void SetFacialEvent(const FacialEvent& event) override;
  void SetGaze(bool active) override;
  void ForceDynamics(int iterations, float time) override;
  void Step(float dt) override;

  bool eyeLock() const { return eyeLock_; }
  bool mouthLock() const { return mouthLock_; }
  const VrmBlendShapeProxy& proxy() const { return proxy_; }
  const VrmLookAt* lookAt() const { return lookAt_.get(); }
  const VrmManager& manager() const { return *manager_; }
  const EmotionalBlinker& blinker() const { return *blinker_; }

 private:
  void SetEyeLock(bool lock);
  void SetMouthLock(bool lock);
  void SetForceGaze(FacialForceGaze gaze);
  void FindCamera();

  VrmSettings settings_;
  VrmBlendShapeProxy proxy_;
  std::unique_ptr<VrmLookAt> lookAt_;
  std::unique_ptr<VrmManager> manager_;
  std::unique_ptr<EmotionalBlinker> blinker_;
  engine::Ref<engine::Transform> hips_;
  EmotionType lastEmotion_ = EmotionType::Normal;
  bool eyeLock_ = false, mouthLock_ = false;
  FacialForceGaze forceGaze_ = FacialForceGaze::None;
  int64_t nextCameraLookup_ = 0;
};

}  // namespace avs
