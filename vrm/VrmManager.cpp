/*
 * Keeps one remembered state of emotion, vowel and value, and rewrites the proxy's presets from it
 * when a part changes. SetFace and SetMouth both end in ApplyFace and ApplyMouth, because the
 * emotion can force the mouth shut; the command variants lead into these two. Gaze runs apart from
 * that state: gazing() combines the host's switch with the forced gaze, and ApplyGaze gives the
 * look-at the camera or resets it, so a new camera takes effect at the next ApplyGaze.
 */
#include "vrm/VrmManager.h"

#include <algorithm>
#include <cmath>

namespace avs {

using Preset = VrmBlendShapeProxy::Preset;

namespace {

constexpr std::string_view kVowels[] = {"a", "i", "u", "e", "o"};
constexpr Preset kVowelPresets[] = {Preset::A, Preset::I, Preset::U, Preset::E, Preset::O};

int VowelOf(std::string_view key) {
  for (int i = 0; i < 5; ++i)
    if (key == kVowels[i]) return i;
  return -1;
}

}  // namespace

void VrmManager::SetSttaus(const VrmSettings& s) {
  stepMouthRate_ = s.useTextureOffsetForLipSync;
  closeMouthWhenHappy_ = s.closeMouthWhenHappy;
  closeMouthWhenSad_ = s.closeMouthWhenSad;
}

void VrmManager::SetFace(EmotionType emotion, bool useJoyAsHappy) {
  current_.emotion = emotion;
  current_.useJoyAsHappy = useJoyAsHappy;
  ApplyFace();
  ApplyMouth();
}

void VrmManager::SetMouth(std::string_view key, float value) {
  if (!std::isfinite(value)) return;
  current_.mouth = VowelOf(key);
  current_.mouthValue = std::clamp(value, 0.0f, 1.0f);
  ApplyFace();
  ApplyMouth();
}

void VrmManager::SetFaceByCommand(const AnimationCommand& command, bool useJoyAsHappy) {
  SetFace(command.eyeEmotion, useJoyAsHappy);
}

void VrmManager::SetMouthByCommand(const AnimationCommand& command, bool forceMouthClose) {
  // "x" is not a vowel, so VowelOf gives -1 and the mouth closes.
  SetMouth(forceMouthClose ? std::string_view("x") : std::string_view(command.mouthKey), 1);
}

void VrmManager::SetGaze(bool active) {
  if (!lookAt_) return;
  gazeActive_ = active;
  ApplyGaze();
}

void VrmManager::SetForceGaze(FacialForceGaze forceGaze) {
  forceGaze_ = forceGaze;
  ApplyGaze();
}

void VrmManager::Apply() {
  ApplyFace();
  ApplyMouth();
}

void VrmManager::ApplyFace() {
  const Preset happy = current_.useJoyAsHappy ? Preset::Joy : Preset::Fun;
  // The happy preset not in use is cleared too: useJoyAsHappy may have changed since the last
  // call, which would leave the other one at 1.
  proxy_->SetValue(current_.useJoyAsHappy ? Preset::Fun : Preset::Joy, 0);
  proxy_->SetValue(happy, 0);
  proxy_->SetValue(Preset::Sorrow, 0);
  if (current_.emotion == EmotionType::Happy) proxy_->SetValue(happy, 1);
  if (current_.emotion == EmotionType::Sad) proxy_->SetValue(Preset::Sorrow, 1);
  proxy_->Apply();
}

void VrmManager::ApplyMouth() {
  for (Preset p : kVowelPresets) proxy_->SetValue(p, 0);
  if (current_.mouth >= 0) {
    float value = current_.mouthValue;
    // Stepped mode knows open and closed: 0.5 gives 0, 0.6 gives 1.
    if (stepMouthRate_) value = value > 0.5f ? 1.0f : 0.0f;
    if ((current_.emotion == EmotionType::Sad && closeMouthWhenSad_) ||
        (current_.emotion == EmotionType::Happy && closeMouthWhenHappy_))
      value = 0;
    proxy_->SetValue(kVowelPresets[current_.mouth], value);
  }
  proxy_->Apply();
}

bool VrmManager::gazing() const {
  // Default blocks the gaze even with the switch on, Gaze forces it, and other values such as None
  // follow the switch.
  return lookAt_ && forceGaze_ != FacialForceGaze::Default && (forceGaze_ == FacialForceGaze::Gaze || gazeActive_);
}

void VrmManager::ApplyGaze() {
  if (!lookAt_) return;
  if (gazing() && camera_.valid()) {
    lookAt_->SetTarget(camera_);
  } else {
    lookAt_->Reset();
  }
}

}  // namespace avs
