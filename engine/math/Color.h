#pragma once
#include <optional>
#include <string_view>

namespace engine {

// RGBA, each channel a float (0 to 1 for ordinary colours).
struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  bool operator==(const Color&) const = default;

  // HTML colour codes: "#RGB", "#RRGGBB", "#RGBA", "#RRGGBBAA" (the "#" is required here).
  static std::optional<Color> ParseHtml(std::string_view code);
};

}  // namespace engine
