#pragma once
#include <string_view>

#include "common/AnimationCommand.h"

namespace avs {

// Reads the expression commands that motion clips send ("MotionEvent" animation events): seven
// comma-separated fields: eye emotion, left and right eye values, mouth emotion, mouth key, mouth
// opening and "true" for use-blend-shape. An emotion is a member name (exact case) or its number
// 0-2. Anything else logs "parse error: " with the text and gives ParseError(), which the eyes and
// mouth ignore.
struct AnimationCommandParser {
  static AnimationCommand Parse(std::string_view command);
  // The stop command with `valid` false.
  static AnimationCommand ParseError();
};

}  // namespace avs
