/*
 * Adds up the entries' sizes in bytes, names excluded; no entries give 0.
 */
#include "tools/avatar-bundle/BundleSource.h"

namespace avs {

uint64_t BundleSource::ContentSize() const {
  uint64_t total = 0;
  for (const auto& [name, bytes] : entries) total += bytes.size();
  return total;
}

}  // namespace avs
