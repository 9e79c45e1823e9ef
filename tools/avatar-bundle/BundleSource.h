#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace avs {

// One bundle to pack: its name, the bundles it needs, and its entries (name -> bytes).
struct BundleSource {
  std::string name;
  std::vector<std::string> dependencies;
  std::map<std::string, std::vector<uint8_t>> entries;

  // Total bytes of the entries.
  uint64_t ContentSize() const;
};

}  // namespace avs
