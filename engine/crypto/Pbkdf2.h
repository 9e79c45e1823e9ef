#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// PBKDF2 with HMAC-SHA1 (RFC 2898 / RFC 8018).
struct Pbkdf2 {
  static std::vector<uint8_t> HmacSha1(std::span<const uint8_t> password, std::span<const uint8_t> salt,
                                       int iterations, size_t size);
};

}  // namespace engine
