#pragma once
#include <cstdint>
#include <string>

namespace engine {

// One entry of a bundle's table: its name and where its bytes lie in the bundle file.
struct BundleEntry {
  std::string name;
  uint64_t offset = 0;
  uint64_t size = 0;
};

}  // namespace engine
