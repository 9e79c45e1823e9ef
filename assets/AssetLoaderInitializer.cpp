/*
 * Splits the comma-separated initialisation command into a base URL and the optional location of
 * the common asset.
 */
#include "assets/AssetLoaderInitializer.h"

#include "engine/text/Text.h"

namespace avs {

engine::Result<AssetLoaderInitializer> AssetLoaderInitializer::Parse(std::string_view command) {
  const auto fields = engine::text::Split(command, ',');
  if (fields.size() == 2)
    return engine::Fail("InitAssetBundle needs a base URL alone, or base URL, common bundle and common asset");
  AssetLoaderInitializer out;
  if (fields.size() == 1) {
    // Without a comma the whole text is the URL, and the common bundle and asset keep their
    // defaults.
    out.url = std::string(command);
    return out;
  }
  out.url = fields[0];
  out.commonBundle = fields[1];
  out.commonAsset = fields[2];
  return out;
}

}  // namespace avs
