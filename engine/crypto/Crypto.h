#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

// The cipher of our encrypted files: AES-256-CBC with zero padding, its key drawn from a password
// with PBKDF2-HMAC-SHA1 (1000 iterations) and a 32-byte salt carried in the file. Stateless; every
// operation is a static function.
//
// Encrypted file (integers 32-bit little-endian):
//   [0, 16)   IV in clear            [16, 48) key salt in clear
//   [48, ...) AES-256-CBC of the inner block:
//             "QLN\0", format 1, L (payload length), P (zero bytes after the payload, (16 - L % 16) % 16),
//             then the L payload bytes and P zero bytes.
// Encryption is deterministic: the IV and the salt are derived from the MD5 of the payload, so equal
// content under one password gives equal files. There is no authentication; callers check what they
// decrypt (a bundle checks its signature).
//
// Key, password and Output.key are secrets: never log, store or send them.
class Crypto {
 public:
  static constexpr size_t BlockSize = 16;
  static constexpr size_t KeySize = 32;
  static constexpr size_t SaltSize = 32;
  static constexpr int Iterations = 1000;
  // IV and salt in clear, then the inner block's 16-byte header: the smallest valid file.
  static constexpr size_t ClearHeaderSize = 48;
  static constexpr size_t InnerHeaderSize = 16;
  static constexpr size_t MinFileSize = ClearHeaderSize + InnerHeaderSize;
  // L is a signed 32-bit field.
  static constexpr uint64_t MaxPayloadSize = 0x7fffffff;

  struct Key {
    std::string password;
    std::string key;  // the 32-byte AES key in Base64
    std::vector<uint8_t> salt;
  };

  struct Output {
    std::vector<uint8_t> bytes;  // the encrypted file, or the payload
    std::string iv;              // Base64
    std::string key;             // Base64
  };

  // Receives output in order, in pieces; returns false to stop (the operation then fails).
  using Sink = std::function<bool(std::span<const uint8_t>)>;

  // The 24-character Base64 text built from the code table by the seeded xorshift128 shuffle.
  static std::string GenerateCodeSeed();
  // The 44-character cipher password for a configured password text.
  static std::string GeneratePassword(std::string_view key);
  // The AES key for `password` and `salt`; a random 32-byte salt when none is given.
  static Key GenerateKey(std::string_view password, std::optional<std::span<const uint8_t>> salt = std::nullopt);
  // MD5 of `buffer` as 32 upper-case hexadecimal digits.
  static std::string ComputeHash(std::span<const uint8_t> buffer);
  // The first `size` bytes of PBKDF2-HMAC-SHA1 over the UTF-8 bytes of `seed`, 1000 iterations.
  static std::vector<uint8_t> GenerateBytes(std::string_view seed, std::span<const uint8_t> salt, size_t size);

  // The encrypted file of `plain`. Fails only for payloads over MaxPayloadSize.
  static Result<Output> Encrypt(std::span<const uint8_t> plain, std::string_view password);
  // Same, delivering the file to `sink` (no output buffer is held).
  static Result<void> EncryptTo(std::span<const uint8_t> plain, std::string_view password, const Sink& sink);

  // The payload of an encrypted file. Fails with an error text, before anything is allocated, when
  // the data is shorter than 64 bytes, is not whole cipher blocks after the clear header, or its
  // length field is negative or larger than the data that follows. A wrong password is noticed only
  // when it makes the length field implausible; otherwise it yields meaningless bytes.
  static Result<Output> Decrypt(std::span<const uint8_t> cipher, std::string_view password);
  // Same, into `payload` (which must not share storage with `cipher`), reusing its storage: the
  // cipher writes straight into it.
  static Result<void> DecryptInto(std::span<const uint8_t> cipher, std::string_view password,
                                  std::vector<uint8_t>& payload);
  // Same, delivering the payload to `sink` in pieces; the result is the payload's length L.
  static Result<uint64_t> DecryptTo(std::span<const uint8_t> cipher, std::string_view password, const Sink& sink);
  // Same, replacing `buffer` by its payload without a second buffer. A file rejected by the checks
  // above leaves the buffer unchanged.
  static Result<void> DecryptInPlace(std::vector<uint8_t>& buffer, std::string_view password);
};

}  // namespace engine
