#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/bundles/BundleEntry.h"
#include "engine/core/Result.h"

namespace engine {

// A loaded bundle: owns the container's bytes and reads its entries by name, ignoring letter case
// (bundle and asset names reach the engine in lower case). Immutable once opened; shared by whoever
// loaded assets from it.
class AssetBundle {
 public:
  // Opens a container held in memory. Fails naming the fault when the bytes are not a consistent
  // container (see BundleReader).
  static Result<std::shared_ptr<const AssetBundle>> Open(std::string name, std::vector<uint8_t> bytes);

  const std::string& name() const { return name_; }
  // Entries in table order (sorted by name for bundles we write).
  const std::vector<BundleEntry>& entries() const { return entries_; }
  std::vector<std::string> GetAllAssetNames() const;
  bool Contains(std::string_view entry) const { return Find(entry) != nullptr; }
  const BundleEntry* Find(std::string_view entry) const;
  // A view of the entry's bytes, valid while the bundle lives; absent when there is no such entry.
  std::optional<std::span<const uint8_t>> Read(std::string_view entry) const;
  std::optional<std::string_view> ReadText(std::string_view entry) const;
  // The whole container.
  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  AssetBundle() = default;

  std::string name_;
  std::vector<uint8_t> bytes_;
  std::vector<BundleEntry> entries_;
  std::unordered_map<std::string, size_t> index_;  // lower-case name -> entry
};

}  // namespace engine
