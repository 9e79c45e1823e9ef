/*
 * Serves named entries from a bundle held whole in memory. Open reads the entry table, takes over
 * the bytes and builds a lower-case name index, which Find uses for lookups that ignore case; Read
 * and ReadText return views, not copies.
 */
#include "engine/bundles/AssetBundle.h"

#include "engine/bundles/BundleReader.h"
#include "engine/text/Text.h"

namespace engine {

Result<std::shared_ptr<const AssetBundle>> AssetBundle::Open(std::string name, std::vector<uint8_t> bytes) {
  auto entries = BundleReader::ReadTable(bytes);
  // With a name, the error reads "message (name)".
  if (!entries) return Fail(name.empty() ? entries.error() : entries.error() + " (" + name + ")");
  std::shared_ptr<AssetBundle> bundle(new AssetBundle());
  bundle->name_ = std::move(name);
  bundle->bytes_ = std::move(bytes);
  bundle->entries_ = std::move(*entries);
  // emplace keeps the first entry when two names differ only in case.
  for (size_t i = 0; i < bundle->entries_.size(); ++i) bundle->index_.emplace(text::ToLower(bundle->entries_[i].name), i);
  return std::shared_ptr<const AssetBundle>(std::move(bundle));
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const BundleEntry& e : entries_) names.push_back(e.name);
  return names;
}

const BundleEntry* AssetBundle::Find(std::string_view entry) const {
  auto it = index_.find(text::ToLower(entry));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

std::optional<std::span<const uint8_t>> AssetBundle::Read(std::string_view entry) const {
  const BundleEntry* e = Find(entry);
  if (!e) return std::nullopt;
  // The span points into bytes_, so it must not outlive the bundle.
  return std::span<const uint8_t>(bytes_).subspan(static_cast<size_t>(e->offset), static_cast<size_t>(e->size));
}

// The text is not null-terminated; use its size.
std::optional<std::string_view> AssetBundle::ReadText(std::string_view entry) const {
  auto bytes = Read(entry);
  if (!bytes) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

}  // namespace engine
