// Fuzz target: model templates with the scene's real component types, inside a bundle, with their
// cross-bundle references ({"data": ...}, {"prefab": ...}) resolved in the bundle itself and then in
// the sample catalogue's common bundle; every template accepted is instantiated into a live scene.
// The input is a bundle container.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/bundles/AssetBundle.h"
#include "engine/content/DataAssetReader.h"
#include "engine/content/TemplateReader.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/text/Text.h"
#include "scene/SceneTypes.h"

namespace {

std::shared_ptr<const engine::AssetBundle> CommonBundle() {
  std::ifstream in(std::filesystem::path(AVS_FUZZ_CATALOGUE) / "common", std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return engine::AssetBundle::Open("common", std::move(bytes)).value_or(nullptr);
}

// Looks in `bundles` in order; a template named from a template is read without further templates.
engine::AssetLookup LookupIn(std::vector<std::shared_ptr<const engine::AssetBundle>> bundles, bool templates) {
  return [bundles, templates](std::string_view kind,
                              std::string_view name) -> engine::Result<std::shared_ptr<engine::Asset>> {
    for (const auto& bundle : bundles) {
      if (!bundle) continue;
      if (kind == "data") {
        if (auto text = bundle->ReadText(name))
          return engine::DataAssetReader::Read(*text, std::string(name), LookupIn(bundles, false));
      } else if (kind == "prefab" && templates) {
        if (auto bytes = bundle->Read(name)) {
          engine::TemplateReader::Options options;
          options.lookup = LookupIn(bundles, false);
          options.maxTextureSize = 256;
          options.maxImageBytes = 256 * 256 * 4;
          return engine::TemplateReader::Read(*bytes, std::string(name), options);
        }
      }
    }
    return engine::Fail("no entry \"" + std::string(name) + "\"");
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (avs::SceneTypes::Register(), engine::Debug::SetSink([](engine::LogType, std::string_view) {}), true);
  static const std::shared_ptr<const engine::AssetBundle> common = CommonBundle();
  (void)registered;
  auto opened = engine::AssetBundle::Open("fuzz", std::vector<uint8_t>(data, data + size));
  if (!opened) return 0;
  const std::shared_ptr<const engine::AssetBundle> bundle = *opened;
  engine::TemplateReader::Options options;
  options.lookup = LookupIn({bundle, common}, true);
  options.maxTextureSize = 256;
  options.maxImageBytes = 256 * 256 * 4;
  int read = 0;
  for (const auto& entry : bundle->entries()) {
    if (!engine::text::EndsWith(engine::text::ToLower(entry.name), ".prefab") || read++ == 4) continue;
    auto prefab = engine::TemplateReader::Read(*bundle->Read(entry.name), entry.name, options);
    if (!prefab) continue;
    engine::Scene live;
    (*prefab)->Instantiate(live);
  }
  return 0;
}
