/*
 * Turns an HTML colour code into float channels, refusing a wrong length or a character that is no
 * hex digit.
 */
#include "engine/math/Color.h"

namespace engine {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Color> Color::ParseHtml(std::string_view code) {
  if (code.empty() || code.front() != '#') return std::nullopt;
  code.remove_prefix(1);
  const size_t n = code.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  int digits[8];
  for (size_t i = 0; i < n; ++i)
    if ((digits[i] = HexDigit(code[i])) < 0) return std::nullopt;
  // Alpha stays 1 when the code has no alpha digits.
  float channels[4] = {1, 1, 1, 1};
  const bool shortForm = n <= 4;
  const size_t count = shortForm ? n : n / 2;
  for (size_t i = 0; i < count; ++i) {
    // A short digit stands for itself doubled, and 17 is 16 + 1: "#f80" gives 255, 136 and 0, like
    // "#ff8800".
    int value = shortForm ? digits[i] * 17 : digits[2 * i] * 16 + digits[2 * i + 1];
    channels[i] = static_cast<float>(value) / 255.0f;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

}  // namespace engine
