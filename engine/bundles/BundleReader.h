#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/bundles/BundleEntry.h"

namespace engine {

// Reads and checks the table of a bundle container held in memory.
struct BundleReader {
  // Fills `entries` (in table order) and returns true when the whole file is consistent: signature,
  // version, recorded size equal to the data's size, every record inside the table, valid and unique
  // names (ignoring letter case), every entry after the table and inside the file, no two entries
  // overlapping. Otherwise returns false with a text naming the first fault.
  static bool ReadTable(std::span<const uint8_t> bytes, std::vector<BundleEntry>& entries, std::string* error);
};

}  // namespace engine
