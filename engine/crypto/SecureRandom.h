#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Bytes from the operating system's cryptographic random source (through OpenSSL).
struct SecureRandom {
  static std::vector<uint8_t> Bytes(size_t size);
};

}  // namespace engine
