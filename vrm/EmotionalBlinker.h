#pragma once
#include "common/EmotionType.h"
#include "common/VrmSettings.h"
#include "vrm/VrmBlendShapeProxy.h"

namespace avs {

// A VRM avatar's eyelids: blink values (0 open .. 1 closed) and the emotion that may hold the eyes
// open, through the blend-shape proxy's blink presets. With `stepEyesRate` the eyes are shut or open
// (shut above 0.75 of the left value); with `canWink` each eye has its own preset; otherwise "blink"
// takes the left value.
class EmotionalBlinker {
 public:
  struct State {
    EmotionType emotion = EmotionType::Normal;
    float left = 0, right = 0;
  };

  explicit EmotionalBlinker(VrmBlendShapeProxy& proxy) : proxy_(&proxy) {}
  void SetSttaus(const VrmSettings& settings);
  // Non-finite values keep the previous ones; others are clamped to 0 .. 1.
  void SetBlink(float left, float right);
  void SetEmotion(EmotionType emotion);
  const State& current() const { return current_; }

 private:
  void Apply();

  VrmBlendShapeProxy* proxy_;
  State current_;
  bool stepEyesRate_ = false, openEyeWhenHappy_ = true, openEyeWhenSad_ = false, canWink_ = false;
};

}  // namespace avs
