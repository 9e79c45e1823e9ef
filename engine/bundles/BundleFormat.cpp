/*
 * Checks a container's first bytes and its entry names without opening the container.
 */
#include "engine/bundles/BundleFormat.h"

#include <algorithm>

namespace engine {

bool BundleFormat::HasSignature(std::span<const uint8_t> bytes) {
  return bytes.size() >= Signature.size() && std::equal(Signature.begin(), Signature.end(), bytes.begin());
}

bool BundleFormat::IsValidEntryName(std::string_view name) {
  if (name.empty() || name.size() > MaxNameLength) return false;
  // Unsigned, so that bytes from 0x80 up are not mistaken for control characters.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  return true;
}

}  // namespace engine
