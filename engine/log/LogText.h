#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Outside text (host arguments, request messages, names from a catalogue) made safe for one log
// line: it can neither forge lines nor drive the terminal nor flood the log. Control characters
// become \xNN, and a text longer than the bound keeps its start, "..." and its length in bytes.
class LogText {
 public:
  static constexpr size_t MaxChars = 200;
  // Every line of the log stays below this, whatever its parts.
  static constexpr size_t MaxLine = 4096;

  // In double quotes, with quotes and backslashes escaped too: "abc", "a\x0ab", "xxx..." (10485760 bytes).
  static std::string Quoted(std::string_view text, size_t maxChars = MaxChars);
  // Without quotes: control characters escaped, bounded.
  static std::string Escaped(std::string_view text, size_t maxChars = MaxChars);
  // True when `text` would pass through Escaped unchanged.
  static bool IsSafe(std::string_view text, size_t maxChars = MaxChars);
};

}  // namespace engine
