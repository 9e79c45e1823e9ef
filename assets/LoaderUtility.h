/*
 * Wraps loaders so that their outcomes run in ticket order or arrive as instantiated models.
 */
#pragma once
#include <memory>

#include "assets/OrderableLoader.h"
#include "assets/PrefabAssetLoader.h"

namespace avs {

class LoaderUtility {
 public:
  // Keeps only a reference to `loader`, unlike ToPrefabable, which shares its ownership.
  static std::shared_ptr<OrderableLoader> ToOrderable(IAssetLoader& loader, int no, engine::Scene& scene) {
    return std::make_shared<OrderableLoader>(loader, no, scene);
  }
  static std::shared_ptr<PrefabAssetLoader> ToPrefabable(std::shared_ptr<IAssetLoader> loader, engine::Scene& scene) {
    return std::make_shared<PrefabAssetLoader>(std::move(loader), scene);
  }
  static int GetOrderNo();
};

}  // namespace avs
