/*
 * Computes MD5 and SHA-256 through one shared OpenSSL call and renders bytes as hexadecimal text.
 * A failed digest ends the process, so callers have no error to handle.
 */
#include "engine/crypto/Digest.h"

#include <cstdlib>

#include <openssl/evp.h>

#include "engine/log/Debug.h"

namespace engine {
namespace {

// `N` must match the digest size of `md`, because OpenSSL writes into `out` before the size is
// compared.
template <size_t N>
std::array<uint8_t, N> Compute(const EVP_MD* md, std::span<const uint8_t> bytes) {
  std::array<uint8_t, N> out{};
  unsigned int size = 0;
  // Fails only when the digest is not available at all, which leaves the process unable to work.
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, md, nullptr) != 1 || size != N) {
    Debug::LogError("Digest: OpenSSL digest failed");
    std::abort();
  }
  return out;
}

}  // namespace

std::array<uint8_t, 16> Digest::Md5(std::span<const uint8_t> bytes) { return Compute<16>(EVP_md5(), bytes); }

std::array<uint8_t, 32> Digest::Sha256(std::span<const uint8_t> bytes) {
  return Compute<32>(EVP_sha256(), bytes);
}

std::string Digest::ToHex(std::span<const uint8_t> bytes, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High half first: 0x3F becomes "3F" or "3f".
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace engine
