#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace engine {

// AES-256 in CBC mode without padding, fed whole 16-byte blocks in any number of steps (OpenSSL EVP).
// Zero padding is the caller's: it fills the last block with zero bytes before the final step.
//
//   AesCbc cipher;
//   if (!cipher.Start(AesCbc::Direction::Decrypt, key, iv)) ...
//   cipher.Update(in, size, out);   // repeated; size a multiple of 16
class AesCbc {
 public:
  static constexpr size_t BlockSize = 16;
  static constexpr size_t KeySize = 32;
  enum class Direction { Encrypt, Decrypt };

  AesCbc() = default;
  ~AesCbc();
  AesCbc(const AesCbc&) = delete;
  AesCbc& operator=(const AesCbc&) = delete;

  // False when the key is not 32 bytes or the IV not 16 bytes.
  bool Start(Direction direction, std::span<const uint8_t> key, std::span<const uint8_t> iv);
  // Transforms `size` bytes (a multiple of BlockSize) from `in` to `out`; `out` may equal `in` but
  // must not overlap it otherwise. The chain continues across calls. False when not started or the
  // size is not whole blocks.
  bool Update(const uint8_t* in, size_t size, uint8_t* out);

 private:
  EVP_CIPHER_CTX* context_ = nullptr;
};

}  // namespace engine
