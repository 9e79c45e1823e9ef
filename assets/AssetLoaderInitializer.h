#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace avs {

class AvatarCommonAsset;

// What InitAssetBundle's argument asks for: the catalogue's base URL and where the common asset is.
struct AssetLoaderInitializer {
  std::string url;
  std::string commonBundle = "common";
  std::string commonAsset = "AvatarCommonAsset.prefab";
  std::function<void()> onStart;
  std::function<void(AvatarCommonAsset&)> onComplete;
  std::function<void(const std::string&)> onError;

  // "URL" alone, or "URL,bundle,asset" (further fields ignored). Two fields name no common asset and
  // fail.
  static engine::Result<AssetLoaderInitializer> Parse(std::string_view command);
};

}  // namespace avs
