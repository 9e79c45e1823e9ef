/*
 * Splits a command at its commas, reads the fields into optionals and fills an AnimationCommand
 * once all of them have parsed. Both failure paths go through one lambda that logs the whole text
 * and returns the invalid stop command, so a half-filled command never leaves the parser.
 */
#include "motion/AnimationCommandParser.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "engine/text/Text.h"

namespace avs {

namespace {

std::optional<EmotionType> ParseEmotion(std::string_view s) {
  if (s == "Normal" || s == "0") return EmotionType::Normal;
  if (s == "Happy" || s == "1") return EmotionType::Happy;
  if (s == "Sad" || s == "2") return EmotionType::Sad;
  return std::nullopt;  // other numbers name no emotion
}

}  // namespace

AnimationCommand AnimationCommandParser::ParseError() {
  AnimationCommand c = AnimationCommand::Stop();
  c.valid = false;
  return c;
}

AnimationCommand AnimationCommandParser::Parse(std::string_view command) {
  std::vector<std::string_view> f;
  // Empty fields are kept, so positions stay fixed: "1,,0.5" gives three fields and an empty text
  // gives one.
  for (size_t start = 0;;) {
    const size_t comma = command.find(',', start);
    f.push_back(command.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  auto fail = [&] {
    engine::Debug::LogWarning("parse error: " + engine::LogText::Quoted(command));
    return ParseError();
  };
  // Fields after the seventh are not read.
  if (f.size() < 7) return fail();
  AnimationCommand c;
  auto eye = ParseEmotion(f[0]);
  auto mouth = ParseEmotion(f[3]);
  auto left = engine::text::ParseFloat(f[1]);
  auto right = engine::text::ParseFloat(f[2]);
  auto open = engine::text::ParseFloat(f[5]);
  if (!eye || !mouth || !left || !right || !open) return fail();
  c.eyeEmotion = *eye;
  c.leftEyeOpen = *left;
  c.rightEyeOpen = *right;
  c.mouthEmotion = *mouth;
  c.mouthKey = std::string(f[4]);
  c.mouthOpen = *open;
  // Any text other than exactly "true" reads as false and does not fail the command.
  c.useBlendShape = f[6] == "true";
  c.valid = true;
  return c;
}

}  // namespace avs
