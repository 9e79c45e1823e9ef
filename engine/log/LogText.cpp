/*
 * Escapes and shortens text for the log; Quoted and Escaped share one routine, and IsSafe applies
 * its tests without building a string.
 */
#include "engine/log/LogText.h"

#include <cstdio>

namespace engine {
namespace {

// The unsigned parameter keeps bytes from 0x80 up, as in UTF-8 text, out of the control range.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

std::string Escape(std::string_view text, size_t maxChars, bool quoted) {
  std::string out;
  out.reserve(std::min(text.size(), maxChars) + 16);
  if (quoted) out += '"';
  const size_t kept = std::min(text.size(), maxChars);
  // The bound counts input bytes, not output: a, newline, b with maxChars 2 gives a\x0a... (3
  // bytes).
  for (size_t i = 0; i < kept; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsControl(c) || (quoted && (c == '"' || c == '\\'))) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > maxChars) out += "...";
  if (quoted) out += '"';
  if (text.size() > maxChars) out += " (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace

std::string LogText::Quoted(std::string_view text, size_t maxChars) { return Escape(text, maxChars, true); }

std::string LogText::Escaped(std::string_view text, size_t maxChars) { return Escape(text, maxChars, false); }

bool LogText::IsSafe(std::string_view text, size_t maxChars) {
  if (text.size() > maxChars) return false;
  for (char c : text)
    if (IsControl(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace engine
