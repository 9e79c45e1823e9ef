// Fuzz target: data assets of the scene's real types ({"type": ..., "fields": ...}) with references
// to other data assets resolved the way a bundle resolves them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/content/DataAssetReader.h"
#include "scene/SceneTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (avs::SceneTypes::Register(), true);
  (void)registered;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // "other.json" stands for an entry of the same bundle; anything else is missing.
  auto other = std::make_shared<engine::DataAsset>();
  other->name = "other.json";
  engine::AssetLookup lookup = [&](std::string_view kind,
                                   std::string_view name) -> engine::Result<std::shared_ptr<engine::Asset>> {
    if (kind == "data" && name == "other.json") return std::shared_ptr<engine::Asset>(other);
    return engine::Fail("no entry \"" + std::string(name) + "\"");
  };
  auto asset = engine::DataAssetReader::Read(text, "fuzz.json", lookup);
  if (!asset && asset.error().empty()) __builtin_trap();
  return 0;
}
