#pragma once
#include <string_view>

#include "common/AnimationCommand.h"
#include "common/EmotionType.h"
#include "common/FacialEvent.h"

namespace avs {

// The face of an avatar: the shape shifter of a parts avatar, the VRM builder of a VRM avatar.
// Blink values run 0 (open) to 1 (closed); mouth keys are the vowels "a" ... "o" and "x" (closed).
class IFacialExpression {
 public:
  virtual ~IFacialExpression() = default;
  virtual void SetBlink(float left, float right) = 0;
  virtual void SetMouthWeight(std::string_view key, float value) = 0;
  virtual void SetEmotion(EmotionType emotion, EmotionSubType sub) = 0;
  // A motion's own eye and mouth shapes; they show only while its facial event stops blinking or
  // lip sync.
  virtual void SetExtra(const AnimationCommand& command) = 0;
  // A motion's facial event starts or ends.
  virtual void SetFacialEvent(const FacialEvent& event) = 0;
  virtual void SetGaze(bool active) = 0;
  // Advances the avatar's secondary motion by hand: `iterations` steps of `time` seconds.
  virtual void ForceDynamics(int iterations, float time) = 0;
};

}  // namespace avs
