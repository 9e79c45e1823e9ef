#include "assets/AssetLoaderInitializer.h"

#include "engine/text/Text.h"

namespace avs {

bool AssetLoaderInitializer::Parse(std::string_view command, AssetLoaderInitializer& out, std::string* error) {
  const auto fields = engine::text::Split(command, ',');
  if (fields.size() == 1) {
    out.url = std::string(command);
    out.commonBundle = "common";
    out.commonAsset = "AvatarCommonAsset.prefab";
    return true;
  }
  if (fields.size() == 2) {
    if (error) *error = "InitAssetBundle needs a base URL alone, or base URL, common bundle and common asset";
    return false;
  }
  out.url = fields[0];
  out.commonBundle = fields[1];
  out.commonAsset = fields[2];
  return true;
}

}  // namespace avs
