#pragma once
#include <cstddef>
#include <string_view>

namespace engine {

// Bundle names become parts of URLs and of file paths, so only a safe set is accepted: lower-case
// letters, digits, "_", "-" and ".", in segments separated by "/"; no empty, "." or ".." segment, at
// most 255 characters. Everything that could change a URL's or a path's meaning ("%", "?", "#", ":",
// "\", a leading "/", "..", control characters, upper case) is refused.
struct BundleName {
  static constexpr size_t MaxLength = 255;
  static bool IsValid(std::string_view name);
};

}  // namespace engine
