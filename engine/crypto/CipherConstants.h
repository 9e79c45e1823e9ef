#pragma once
#include <cstddef>
#include <array>
#include <cstdint>

namespace engine {

// The constants of the encrypted file format: the table and generator seed from which the code seed
// is built, and the three salts of the password, IV and key-salt derivations. Every writer and reader
// of our encrypted files shares these values, so changing one makes every existing file unreadable.
// They are kept in CipherConstants.cpp only and are never logged.
struct CipherConstants {
  static constexpr size_t TableSize = 96;
  static constexpr size_t SaltSize = 32;

  static const std::array<uint8_t, TableSize>& CodeTable();
  // x, y, z, w of the xorshift128 generator.
  static const std::array<uint32_t, 4>& CodeSeedState();
  // Salt of the password derivation.
  static const std::array<uint8_t, SaltSize>& Salt0();
  // Salt of the IV derivation from the content hash.
  static const std::array<uint8_t, SaltSize>& Salt1();
  // Salt of the key-salt derivation from the content hash.
  static const std::array<uint8_t, SaltSize>& Salt2();
};

}  // namespace engine
