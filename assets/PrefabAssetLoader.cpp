/*
 * Loads a template through the wrapped loader and hands the caller a fresh instance of it in the
 * scene.
 */
#include "assets/PrefabAssetLoader.h"

#include "engine/content/Prefab.h"

namespace avs {

void PrefabAssetLoader::Load(const std::string& assetPath, const std::string& name, OnInstance onComplete,
                             IAssetLoader::OnError onError) {
  engine::Scene* scene = &scene_;
  const std::string failure = assetPath + ";" + name;
  loader_->Load(
      assetPath, name, AssetKind::Template,
      [scene, failure, onComplete = std::move(onComplete), onError](std::shared_ptr<engine::Asset> asset) {
        // The cast also gives null for a null asset, so that case ends in onError too.
        auto prefab = std::dynamic_pointer_cast<engine::Prefab>(asset);
        if (!prefab || !prefab->root()) return onError(failure);
        onComplete(prefab->Instantiate(*scene));
      },
      onError);
}

}  // namespace avs
