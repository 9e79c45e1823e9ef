#include "engine/crypto/SecureRandom.h"

#include <climits>
#include <cstdlib>

#include <openssl/rand.h>

#include "engine/log/Debug.h"

namespace engine {

std::vector<uint8_t> SecureRandom::Bytes(size_t size) {
  std::vector<uint8_t> out(size);
  // A random source that cannot be seeded must not silently hand out predictable bytes.
  if (size > 0 && (size > INT_MAX || RAND_bytes(out.data(), static_cast<int>(size)) != 1)) {
    Debug::LogError("SecureRandom: no random source");
    std::abort();
  }
  return out;
}

}  // namespace engine
