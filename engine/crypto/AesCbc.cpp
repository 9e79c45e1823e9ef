/*
 * Keeps one OpenSSL cipher context per object: Start loads key, IV and direction into it, and
 * Update must follow a successful Start, because it carries on from whatever chain state the
 * context holds.
 */
#include "engine/crypto/AesCbc.h"

#include <climits>

#include <openssl/evp.h>

namespace engine {

AesCbc::~AesCbc() { EVP_CIPHER_CTX_free(context_); }

bool AesCbc::Start(Direction direction, std::span<const uint8_t> key, std::span<const uint8_t> iv) {
  if (key.size() != KeySize || iv.size() != BlockSize) return false;
  if (!context_) context_ = EVP_CIPHER_CTX_new();
  if (!context_) return false;
  int encrypt = direction == Direction::Encrypt ? 1 : 0;
  if (EVP_CipherInit_ex(context_, EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt) != 1) return false;
  // Without this, decryption would hold back its last block and the `written != n` test in Update
  // would fail.
  EVP_CIPHER_CTX_set_padding(context_, 0);
  return true;
}

bool AesCbc::Update(const uint8_t* in, size_t size, uint8_t* out) {
  if (!context_ || size % BlockSize != 0) return false;
  // EVP takes int lengths: feed large buffers in steps.
  constexpr size_t kStep = size_t(1) << 30;
  while (size > 0) {
    // 2^30 is a multiple of 16, so a split never cuts a block.
    size_t n = size < kStep ? size : kStep;
    int written = 0;
    if (EVP_CipherUpdate(context_, out, &written, in, static_cast<int>(n)) != 1 || size_t(written) != n) return false;
    in += n;
    out += n;
    size -= n;
  }
  return true;
}

}  // namespace engine
