#pragma once
#include <functional>
#include <memory>
#include <string>

#include "assets/AssetLoaderInitializer.h"

namespace engine {
class Asset;
class GameObject;
class Shader;
}  // namespace engine

namespace avs {

// What a load asks for: a model template, or any object of a bundle (data assets included).
enum class AssetKind { Template, Object };

// The loader contract over the asset catalogue.
class IAssetLoader {
 public:
  using OnAsset = std::function<void(std::shared_ptr<engine::Asset>)>;
  using OnError = std::function<void(const std::string&)>;
  using FindShader = std::function<std::shared_ptr<engine::Shader>(const std::string&)>;

  virtual ~IAssetLoader() = default;
  // (Re)initialises from a base URL and loads the common asset.
  virtual void Initialize(AssetLoaderInitializer init) = 0;
  // Loads one asset asynchronously; exactly one of the callbacks runs, on the main thread. A failure
  // reaches onError as "{bundle};{asset}".
  virtual void Load(const std::string& assetPath, const std::string& name, AssetKind kind, OnAsset onComplete,
                    OnError onError) = 0;
  // Starts fetching what a Load from `assetPath` will need, so that it answers sooner; changes no
  // answer. Does nothing unless the loader can fetch ahead.
  virtual void Prefetch(const std::string& assetPath) { (void)assetPath; }
  virtual void Unload(const std::string& assetPath) = 0;
  virtual void UnloadAll() = 0;
  virtual void ClearCache(int expiration) = 0;
  // Rebinds the materials below `go` to the shaders `find` gives for their shader names.
  virtual void ReloadShader(engine::GameObject& go, const FindShader& find) = 0;
  virtual bool IsReady() const = 0;
};

}  // namespace avs
