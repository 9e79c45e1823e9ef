/*
 * Lets several loads run at once while their callbacks are handed over by ticket. Load goes
 * through OrderableLoaderManager; the other overrides here act on the wrapped loader immediately,
 * so an Unload does not wait for a pending turn.
 */
#pragma once
#include <memory>

#include "assets/IAssetLoader.h"

namespace engine {
class Scene;
}

namespace avs {

// Passes everything to the wrapped loader; completions and failures of loads take their turn by
// this loader's ticket.
class OrderableLoader final : public IAssetLoader {
 public:
  OrderableLoader(IAssetLoader& loader, int no, engine::Scene& scene) : loader_(loader), no_(no), scene_(scene) {}

  void Initialize(AssetLoaderInitializer init) override { loader_.Initialize(std::move(init)); }
  void Load(const std::string& assetPath, const std::string& name, AssetKind kind, OnAsset onComplete,
            OnError onError) override;
  void Unload(const std::string& assetPath) override { loader_.Unload(assetPath); }
  void UnloadAll() override { loader_.UnloadAll(); }
  void ClearCache(int expiration) override { loader_.ClearCache(expiration); }
  void ReloadShader(engine::GameObject& go, const FindShader& find) override { loader_.ReloadShader(go, find); }
  bool IsReady() const override { return loader_.IsReady(); }
  int no() const { return no_; }

 private:
  // Not owned: the loader must outlive this wrapper.
  IAssetLoader& loader_;
  // Spent by the first outcome delivered; an outcome that arrives after that no longer waits.
  int no_;
  engine::Scene& scene_;
};

}  // namespace avs
