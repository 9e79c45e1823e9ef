#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Base64 with the standard alphabet and "=" padding (RFC 4648 section 4).
struct Base64 {
  static std::string Encode(std::span<const uint8_t> bytes);
  // Strict: the length is a multiple of 4, only alphabet characters, padding only at the end, and
  // the unused bits of the last character are zero. Anything else (whitespace included) is absent.
  static std::optional<std::vector<uint8_t>> Decode(std::string_view text);
};

}  // namespace engine
