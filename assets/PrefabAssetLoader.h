#pragma once
#include <functional>
#include <memory>
#include <string>

#include "assets/IAssetLoader.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace avs {

// Loads whole models: hands out a new instance of the loaded template.
class IPrefabLoader {
 public:
  using OnInstance = std::function<void(engine::GameObject&)>;
  virtual ~IPrefabLoader() = default;
  virtual void Load(const std::string& assetPath, const std::string& name, OnInstance onComplete,
                    IAssetLoader::OnError onError) = 0;
};

class PrefabAssetLoader final : public IPrefabLoader {
 public:
  PrefabAssetLoader(std::shared_ptr<IAssetLoader> loader, engine::Scene& scene)
      : loader_(std::move(loader)), scene_(scene) {}
  // An asset that is not a model template fails with "{bundle};{asset}".
  void Load(const std::string& assetPath, const std::string& name, OnInstance onComplete,
            IAssetLoader::OnError onError) override;

 private:
  std::shared_ptr<IAssetLoader> loader_;
  engine::Scene& scene_;
};

}  // namespace avs
