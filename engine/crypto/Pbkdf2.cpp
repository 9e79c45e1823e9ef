#include "engine/crypto/Pbkdf2.h"

#include <climits>
#include <cstdlib>

#include <openssl/evp.h>

#include "engine/log/Debug.h"

namespace engine {

std::vector<uint8_t> Pbkdf2::HmacSha1(std::span<const uint8_t> password, std::span<const uint8_t> salt,
                                      int iterations, size_t size) {
  std::vector<uint8_t> out(size);
  if (size == 0) return out;
  // The lengths are our own constants or short texts; anything beyond int is a programming error.
  if (password.size() > INT_MAX || salt.size() > INT_MAX || size > INT_MAX || iterations < 1 ||
      PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                        salt.data(), static_cast<int>(salt.size()), iterations, EVP_sha1(),
                        static_cast<int>(size), out.data()) != 1) {
    Debug::LogError("Pbkdf2: key derivation failed");
    std::abort();
  }
  return out;
}

}  // namespace engine
