/*
 * Builds the whole line in one string before logging it; only the message passes through
 * LogText::Escaped, while `obj` and `tag` go in unchanged.
 */
#include "common/Verbose.h"

#include <string>

#include "engine/log/Debug.h"
#include "engine/log/LogText.h"

namespace avs {

void Verbose::Log(std::string_view obj, std::string_view tag, std::string_view msg) {
  if (!use) return;
  std::string line = "Verbose>> ";
  line.append(obj).append(": ").append(tag).append(" > ").append(engine::LogText::Escaped(msg));
  engine::Debug::Log(line);
}

}  // namespace avs
