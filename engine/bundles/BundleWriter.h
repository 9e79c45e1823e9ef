#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

// Builds a bundle container. The output depends only on the entries added: names are stored in lower
// case and sorted, data follows the table in the same order, each entry starting at a multiple of 8
// with zero bytes between.
class BundleWriter {
 public:
  // Fails when the name is not a valid entry name or equals, ignoring case, one already added.
  Result<void> Add(std::string_view name, std::span<const uint8_t> bytes);
  Result<void> Add(std::string_view name, std::string_view text);

  size_t count() const { return entries_.size(); }
  std::vector<uint8_t> Write() const;

 private:
  std::map<std::string, std::vector<uint8_t>> entries_;
};

}  // namespace engine
