/*
 * Turns blink values and an emotion into the blink presets of a blend-shape proxy. SetBlink and
 * SetEmotion store their input and push it on through Apply at once. SetSttaus only stores flags,
 * which count from the next of those calls.
 */
#include "vrm/EmotionalBlinker.h"

#include <algorithm>
#include <cmath>

namespace avs {

using Preset = VrmBlendShapeProxy::Preset;

void EmotionalBlinker::SetSttaus(const VrmSettings& s) {
  stepEyesRate_ = s.useTextureOffsetForBlink;
  openEyeWhenHappy_ = s.openEyeWhenHappy;
  openEyeWhenSad_ = s.openEyeWhenSad;
  canWink_ = s.canWink;
}

void EmotionalBlinker::SetBlink(float left, float right) {
  if (std::isfinite(left)) current_.left = std::clamp(left, 0.0f, 1.0f);
  if (std::isfinite(right)) current_.right = std::clamp(right, 0.0f, 1.0f);
  Apply();
}

void EmotionalBlinker::SetEmotion(EmotionType emotion) {
  current_.emotion = emotion;
  Apply();
}

void EmotionalBlinker::Apply() {
  if ((openEyeWhenHappy_ && current_.emotion == EmotionType::Happy) ||
      (openEyeWhenSad_ && current_.emotion == EmotionType::Sad))
    current_.left = current_.right = 0;
  // The presets of the other modes are zeroed, so that a change of settings leaves no eye shut.
  const bool wink = canWink_ && !stepEyesRate_;
  // The step rate outranks winking, as `wink` needs it off: a left value of 0.75 leaves both eyes
  // open, 0.76 shuts both.
  const float both = stepEyesRate_ ? (current_.left > 0.75f ? 1.0f : 0.0f) : current_.left;
  proxy_->SetValue(Preset::Blink, wink ? 0.0f : both);
  proxy_->SetValue(Preset::BlinkL, wink ? current_.left : 0.0f);
  proxy_->SetValue(Preset::BlinkR, wink ? current_.right : 0.0f);
  proxy_->Apply();
}

}  // namespace avs
