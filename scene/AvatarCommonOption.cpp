/*
 * Turns the host's semicolon-separated option text into a log level on the record, then hands the
 * record to its subscribers.
 */
#include "scene/AvatarCommonOption.h"

#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "engine/text/Text.h"

namespace avs {

void AvatarCommonOption::Parse(std::string_view command) {
  using namespace engine;
  for (const std::string& item : text::Split(command, ';')) {
    const size_t colon = item.find(':');
    if (colon == std::string::npos) {
      Debug::LogError("AvatarCommonOption: option item without ':': " + LogText::Quoted(item) + "; options not applied");
      return;
    }
    // Keys are compared in lower case: "logLevel:2" sets 2, while "vSyncCount:2" is skipped and
    // the parse goes on.
    if (text::ToLower(item.substr(0, colon)) != "loglevel") continue;
    auto level = text::ParseInt(std::string_view(item).substr(colon + 1));
    if (!level) {
      Debug::LogError("AvatarCommonOption: log level is not an integer: " + LogText::Quoted(item) + "; options not applied");
      return;
    }
    logLevel = *level;
  }
  Apply();
}

}  // namespace avs
