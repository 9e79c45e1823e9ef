#include "engine/crypto/Pbkdf2.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

// PBKDF2 runs thousands of HMACs over 20-byte messages. OpenSSL 3's PBKDF2 duplicates a provider
// context for each of them, which costs more than the hashing; the SHA-1 functions below keep the
// HMAC key states as plain structs that are copied, so each HMAC is exactly two block compressions
// (with the processor's SHA instructions where present). These functions are deprecated in OpenSSL
// 3 but present; the tests check this code against RFC 6070 and against PKCS5_PBKDF2_HMAC.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "engine/log/Debug.h"

namespace engine {
namespace {

constexpr size_t kBlock = 64;
constexpr size_t kDigest = SHA_DIGEST_LENGTH;

struct HmacSha1 {
  SHA_CTX inner{};
  SHA_CTX outer{};

  explicit HmacSha1(std::span<const uint8_t> key) {
    uint8_t block[kBlock] = {};
    if (key.size() > kBlock) {
      SHA1(key.data(), key.size(), block);
    } else if (!key.empty()) {
      std::memcpy(block, key.data(), key.size());
    }
    uint8_t pad[kBlock];
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
    SHA1_Init(&inner);
    SHA1_Update(&inner, pad, kBlock);
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5c;
    SHA1_Init(&outer);
    SHA1_Update(&outer, pad, kBlock);
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(pad, sizeof pad);
  }
  ~HmacSha1() {
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
  }

  // HMAC of `a` followed by `b`.
  void Mac(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize, uint8_t out[kDigest]) const {
    SHA_CTX ctx = inner;
    SHA1_Update(&ctx, a, aSize);
    if (bSize) SHA1_Update(&ctx, b, bSize);
    uint8_t innerDigest[kDigest];
    SHA1_Final(innerDigest, &ctx);
    ctx = outer;
    SHA1_Update(&ctx, innerDigest, kDigest);
    SHA1_Final(out, &ctx);
    OPENSSL_cleanse(&ctx, sizeof ctx);
  }
};

}  // namespace

std::vector<uint8_t> Pbkdf2::HmacSha1(std::span<const uint8_t> password, std::span<const uint8_t> salt,
                                      int iterations, size_t size) {
  if (iterations < 1 || size > size_t(UINT32_MAX) * kDigest) {
    Debug::LogError("Pbkdf2: invalid parameters");
    std::abort();
  }
  std::vector<uint8_t> out(size);
  engine::HmacSha1 hmac(password);
  uint8_t u[kDigest], t[kDigest];
  for (uint32_t block = 1, at = 0; at < size; ++block) {
    const uint8_t index[4] = {uint8_t(block >> 24), uint8_t(block >> 16), uint8_t(block >> 8), uint8_t(block)};
    hmac.Mac(salt.data(), salt.size(), index, sizeof index, u);
    std::memcpy(t, u, kDigest);
    for (int i = 1; i < iterations; ++i) {
      hmac.Mac(u, kDigest, nullptr, 0, u);
      for (size_t k = 0; k < kDigest; ++k) t[k] ^= u[k];
    }
    size_t take = std::min(kDigest, size - at);
    std::memcpy(out.data() + at, t, take);
    at += take;
  }
  OPENSSL_cleanse(u, sizeof u);
  OPENSSL_cleanse(t, sizeof t);
  return out;
}

}  // namespace engine
