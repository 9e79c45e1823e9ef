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

std::shared_ptr<engine::Asset> SampleAssets::Find(std::string_view kind, std::string_view name, std::string& error) {
  for (const auto& [bundleName, bundle] : bundles_) {
    auto it = bundle.entries.find(std::string(name));
    if (it == bundle.entries.end()) continue;
    if (kind == "prefab") return Template(bundleName, std::string(name));
    const auto& bytes = it->second;
    engine::AssetLookup lookup = [this](std::string_view k, std::string_view n, std::string& e) { return Find(k, n, e); };
    return engine::DataAssetReader::Read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                         std::string(name), lookup, &error);
  }
  error = "no entry " + std::string(name);
  return nullptr;
}

std::shared_ptr<engine::Prefab> SampleAssets::Template(const std::string& bundle, const std::string& asset) {
  auto& slot = loaded_[bundle + "/" + asset];
  if (slot) return slot;
  engine::TemplateReader::Options options;
  options.lookup = [this](std::string_view kind, std::string_view name, std::string& error) {
    return Find(kind, name, error);
  };
  std::string error;
  slot = engine::TemplateReader::Read(bundles_.at(bundle).entries.at(asset), asset, options, &error);
  if (!slot) throw std::runtime_error(error);
  return slot;
}

SampleAssets& SampleAssets::Shared(bool silent) {
  static SampleAssets assets(silent);
  return assets;
}

}  // namespace avs::bench
