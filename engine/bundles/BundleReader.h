#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/bundles/BundleEntry.h"
#include "engine/core/Result.h"

namespace engine {

// Reads and checks the table of a bundle container held in memory.
struct BundleReader {
  // The entries (in table order) when the whole file is consistent: signature, version, recorded
  // size equal to the data's size, every record inside the table, valid and unique names (ignoring
  // letter case), every entry after the table and inside the file, no two entries overlapping.
  // Otherwise fails naming the first fault.
  static Result<std::vector<BundleEntry>> ReadTable(std::span<const uint8_t> bytes);
};

}  // namespace engine
