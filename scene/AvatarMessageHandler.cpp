/*
 * Parses the host's live face values from text and publishes them to subscribers within the same
 * call. Text that does not parse is logged and dropped, so it never reaches a subscriber. The
 * command table ties each host command name to its method, and the vowel commands share one
 * publishing path that differs only in the key.
 */
#include "scene/AvatarMessageHandler.h"

#include <string>

#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "engine/text/Text.h"

namespace avs {
namespace {

void LogRejected(std::string_view command, std::string_view value) {
  engine::Debug::LogError(std::string("AvatarMessageHandler: ") + std::string(command) + ": not a number: " +
                          engine::LogText::Quoted(value));
}

}  // namespace

const engine::CommandTable& AvatarMessageHandler::Commands() {
  using H = AvatarMessageHandler;
  // Built on the first call and shared by every instance, so the returned reference stays valid.
  static const engine::CommandTable table =
      engine::CommandTable()
          .Add("SetEyeSync", &H::SetEyeSync, "left[,right] eye openness; right defaults to left")
          .Add("SetMouthWeight_A", &H::SetMouthWeight_A, "weight of the vowel a")
          .Add("SetMouthWeight_I", &H::SetMouthWeight_I, "weight of the vowel i")
          .Add("SetMouthWeight_U", &H::SetMouthWeight_U, "weight of the vowel u")
          .Add("SetMouthWeight_E", &H::SetMouthWeight_E, "weight of the vowel e")
          .Add("SetMouthWeight_O", &H::SetMouthWeight_O, "weight of the vowel o")
          .Add("SetMouthClose", &H::SetMouthClose, "closed mouth (key x, weight 0)")
          .Add("SetAnimationTrigger", &H::SetAnimationTrigger, "motion trigger text");
  return table;
}

void AvatarMessageHandler::SetEyeSync(std::string_view command) {
  const auto eyes = engine::text::ParseFloatPair(command);
  if (!eyes) return LogRejected("SetEyeSync", command);
  subUpdateEyeOpen.Publish({eyes->first, eyes->second});
}

void AvatarMessageHandler::PublishMouth(std::string_view key, std::string_view command) {
  auto value = engine::text::ParseFloat(command);
  if (!value) return LogRejected("SetMouthWeight", command);
  // The key is a view of a string literal in the calling setter, so it outlives the publish.
  subUpdateMouthWeight.Publish({key, *value});
}

}  // namespace avs
