/*
 * Turns the built sample catalogue into templates and data assets on demand. The constructor keeps
 * the bundles by name. Find searches them by entry name, sending prefabs to Template and parsing
 * other entries afresh on each call. Both hand their reader a lookup that leads back to Find, so
 * references resolve recursively across bundles.
 */
#include "bench/support/SampleAssets.h"

#include <stdexcept>
#include <vector>

#include "engine/content/DataAssetReader.h"
#include "engine/content/TemplateReader.h"
#include "engine/log/Debug.h"
#include "scene/SceneTypes.h"

namespace avs::bench {

SampleAssets::SampleAssets(bool silent) {
  if (silent) engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  SceneTypes::Register();
  auto list = SampleCatalogue::Build();
  if (!list) throw std::runtime_error(list.error());
  for (auto& b : *list) bundles_[b.name] = std::move(b);
}

engine::Result<std::shared_ptr<engine::Asset>> SampleAssets::Find(std::string_view kind, std::string_view name) {
  // Bundles are searched in name order, so an entry name held by two of them resolves to the
  // first.
  for (const auto& [bundleName, bundle] : bundles_) {
    auto it = bundle.entries.find(std::string(name));
    if (it == bundle.entries.end()) continue;
    if (kind == "prefab") return std::shared_ptr<engine::Asset>(Template(bundleName, std::string(name)));
    const auto& bytes = it->second;
    engine::AssetLookup lookup = [this](std::string_view k, std::string_view n) { return Find(k, n); };
    return engine::DataAssetReader::Read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                         std::string(name), lookup);
  }
  return engine::Fail("no entry " + std::string(name));
}

std::shared_ptr<engine::Prefab> SampleAssets::Template(const std::string& bundle, const std::string& asset) {
  // Reading may re-enter Template through the lookup and add entries to loaded_; the reference
  // survives because std::map insertions don't move elements. A failed read leaves the slot null,
  // so the next call tries again.
  auto& slot = loaded_[bundle + "/" + asset];
  if (slot) return slot;
  engine::TemplateReader::Options options;
  options.lookup = [this](std::string_view kind, std::string_view name) { return Find(kind, name); };
  auto read = engine::TemplateReader::Read(bundles_.at(bundle).entries.at(asset), asset, options);
  if (!read) throw std::runtime_error(read.error());
  slot = std::move(*read);
  return slot;
}

SampleAssets& SampleAssets::Shared(bool silent) {
  static SampleAssets assets(silent);
  return assets;
}

}  // namespace avs::bench
