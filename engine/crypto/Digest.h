#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace engine {

// Message digests on OpenSSL.
struct Digest {
  static std::array<uint8_t, 16> Md5(std::span<const uint8_t> bytes);
  static std::array<uint8_t, 32> Sha256(std::span<const uint8_t> bytes);
  // Two hexadecimal digits per byte, lower case unless `upper`.
  static std::string ToHex(std::span<const uint8_t> bytes, bool upper = false);
};

}  // namespace engine
