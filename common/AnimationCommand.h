#pragma once
#include <string>

#include "common/EmotionType.h"

namespace avs {

// The eye and mouth shapes a motion keys while its facial event holds the face: eye values are blink
// weights (0 open, 1 closed), the mouth a key ("a" ... "o", "x") and its opening.
struct AnimationCommand {
  EmotionType eyeEmotion = EmotionType::Normal;
  float leftEyeOpen = 0;
  float rightEyeOpen = 0;
  EmotionType mouthEmotion = EmotionType::Normal;
  std::string mouthKey;
  float mouthOpen = 0;
  bool useBlendShape = false;
  bool valid = false;

  // Sent before every new motion: the eyes and mouth drop what the last motion keyed.
  static AnimationCommand Stop() {
    AnimationCommand c;
    c.mouthKey = "x";
    c.mouthOpen = 1;
    c.valid = true;
    return c;
  }
};

}  // namespace avs
