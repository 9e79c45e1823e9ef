#pragma once
#include <string_view>

#include "common/AnimationCommand.h"
#include "common/EmotionType.h"
#include "common/FacialEvent.h"
#include "common/VrmSettings.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "vrm/VrmBlendShapeProxy.h"
#include "vrm/VrmLookAt.h"

namespace avs {

// A VRM avatar's expression, mouth and gaze: the emotion shows as the happy preset (Joy, or Fun when
// the settings say so) or Sorrow; the mouth key ("a" ... "o") as its vowel preset, at its value; the
// gaze turns the look-at to the main camera. Unknown mouth keys close the mouth; a model without a
// look-at never gazes.
class VrmManager {
 public:
  struct State {
    EmotionType emotion = EmotionType::Normal;
    bool useJoyAsHappy = false;
    int mouth = -1;  // the vowel (0 "a" .. 4 "o"), or -1: closed
    float mouthValue = 0;
  };

  // `lookAt` may be null.
  VrmManager(VrmBlendShapeProxy& proxy, VrmLookAt* lookAt) : proxy_(&proxy), lookAt_(lookAt) {}
  void Build() { current_ = State{}; }
  void SetSttaus(const VrmSettings& settings);
  void SetFace(EmotionType emotion, bool useJoyAsHappy);
  // A non-finite value is ignored (key and value); others are clamped to 0 .. 1.
  void SetMouth(std::string_view key, float value);
  void SetFaceByCommand(const AnimationCommand& command, bool useJoyAsHappy);
  void SetMouthByCommand(const AnimationCommand& command, bool forceMouthClose);
  void SetGaze(bool active);
  void SetForceGaze(FacialForceGaze forceGaze);
  // The camera the gaze turns to (its transform); a destroyed or absent camera resets the look-at.
  void SetCamera(engine::Ref<engine::Transform> camera) { camera_ = std::move(camera); }
  void Apply();
  void ApplyGaze();
  const State& current() const { return current_; }
  // Whether the eyes should follow the camera (the host's switch and the facial event's override).
  bool gazing() const;

 private:
  void ApplyFace();
  void ApplyMouth();

  VrmBlendShapeProxy* proxy_;
  VrmLookAt* lookAt_;
  engine::Ref<engine::Transform> camera_;
  State current_;
  bool stepMouthRate_ = false, closeMouthWhenHappy_ = false, closeMouthWhenSad_ = false;
  bool gazeActive_ = false;
  FacialForceGaze forceGaze_ = FacialForceGaze::None;
};

}  // namespace avs
