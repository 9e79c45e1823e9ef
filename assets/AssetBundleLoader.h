#pragma once
#include <memory>
#include <string>
#include <vector>

#include "assets/IAssetLoader.h"
#include "engine/core/Ref.h"
#include "engine/time/Routine.h"

namespace engine {
class AssetBundleManager;
class Component;
class Prefab;
}  // namespace engine

namespace avs {

// The loader over the engine's asset-bundle manager; bundle and asset names are handled in lower case
// whatever case they arrive in. Its routines run on the scene of `owner` and
// end with it.
class AssetBundleLoader final : public IAssetLoader {
 public:
  AssetBundleLoader(engine::Component& owner, engine::AssetBundleManager& manager);

  void Initialize(AssetLoaderInitializer init) override;
  void Load(const std::string& assetPath, const std::string& name, AssetKind kind, OnAsset onComplete,
            OnError onError) override;
  // Reads the bundle ahead; asked while an Initialize runs, once it has succeeded, after the loads
  // that waited for it.
  void Prefetch(const std::string& assetPath) override;
  void Unload(const std::string& assetPath) override;
  void UnloadAll() override;
  void ClearCache(int expiration) override;
  void ReloadShader(engine::GameObject& go, const FindShader& find) override;
  bool IsReady() const override { return isInitialized; }

  static constexpr int64_t kCachePruneSeconds = 2592000;  // 30 days

 private:
  engine::Routine InitializeRoutine(AssetLoaderInitializer init, uint64_t generation);
  void PrefetchWaiting();
  engine::Routine LoadRoutine(std::string assetPath, std::string name, AssetKind kind, OnAsset onComplete,
                              OnError onError);

  engine::Component& owner_;
  engine::AssetBundleManager& manager_;
  bool isInitialized = false;
  // Set by UnloadAll, cleared by the next Initialize: loads in between fail instead of waiting.
  bool unloaded_ = false;
  // Each Initialize gets the next number; only the latest may finish.
  uint64_t generation_ = 0;
  std::shared_ptr<engine::Prefab> common_;
  bool initializing_ = false;
  std::vector<std::string> prefetchAfterInit_;
};

}  // namespace avs
