#pragma once
#include <memory>
#include <string>

#include "engine/core/TypeInfo.h"
#include "engine/rx/Subject.h"

namespace engine {
class Asset;
class DataAsset;
class Prefab;
}  // namespace engine

namespace avs {

// Assets loaded after the common asset (play and persona variants, the photo-booth variant, the
// karaoke and gift templates), kept here and announced on a stream after every arrival.
class AvatarLazyAsset {
 public:
  enum class LoadType { None = 0, OnCommonLoad = 1, OnAvatarActive = 2 };
  enum class ComponentType { AvatarPlayVariant = 0, AvatarPersonaVariant = 1, PhotoBoothVariant = 2, SingaroAsset = 3,
                             GiftEffectManager = 4 };

  // One entry of the common asset's lazy list.
  struct Loader {
    ENGINE_RECORD(Loader)
    std::string bundle;
    std::string asset;
    ComponentType comp = ComponentType::AvatarPlayVariant;
    LoadType load = LoadType::None;
  };

  // What the avatars take from the cache.
  struct Avatar {
    std::shared_ptr<engine::DataAsset> play;
    std::shared_ptr<engine::DataAsset> persona;
    bool hasPlayCache() const { return play != nullptr; }
    bool hasPersonaCache() const { return play != nullptr && persona != nullptr; }
  };

  struct Cache {
    std::shared_ptr<engine::DataAsset> play;
    std::shared_ptr<engine::DataAsset> persona;
    std::shared_ptr<engine::DataAsset> photoBooth;
    // Model templates whose root carries the karaoke asset or the gift-effect manager.
    std::shared_ptr<engine::Prefab> singaro;
    std::shared_ptr<engine::Prefab> gift;
    Avatar avatar() const { return {play, persona}; }
  };

  // Stores a loaded object in the slot of `type` (an object of the wrong kind is stored as absent),
  // then publishes the whole cache.
  void Update(std::shared_ptr<engine::Asset> object, ComponentType type);
  // Empties the cache; publishes nothing.
  void Clear() { cache = Cache{}; }
  const Cache& current() const { return cache; }
  engine::Subject<Cache>& OnUpdate() { return subUpdate; }

  // The data-asset type name each of the first three component types expects.
  static const char* TypeNameOf(ComponentType type);

 private:
  Cache cache;
  engine::Subject<Cache> subUpdate;
};

}  // namespace avs
