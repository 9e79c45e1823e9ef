/*
 * Sorts late-loaded assets into typed cache slots and publishes the cache after each one. Update
 * picks the slot from the component type and checks the object's kind; a mismatch empties the
 * slot, even if it held a valid asset before.
 */
#include "assets/AvatarLazyAsset.h"

#include "engine/content/DataAsset.h"
#include "engine/content/Prefab.h"
#include "engine/log/Debug.h"

namespace avs {

const engine::TypeInfo& AvatarLazyAsset::Loader::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<Loader>("AvatarLazyAsset.Loader")
                                        .Field("bundle", &Loader::bundle)
                                        .Field("asset", &Loader::asset)
                                        .Field("comp", &Loader::comp)
                                        .Field("load", &Loader::load)
                                        .Build();
  return t;
}

// The switch has no default, which lets compilers warn when a new enumerator is not handled; the
// return after it covers values outside the enumeration.
const char* AvatarLazyAsset::TypeNameOf(ComponentType type) {
  switch (type) {
    case ComponentType::AvatarPlayVariant: return "AvatarPlayVariant";
    case ComponentType::AvatarPersonaVariant: return "AvatarPersonaVariant";
    case ComponentType::PhotoBoothVariant: return "PhotoBoothVariant";
    case ComponentType::SingaroAsset: return "SingaroAsset";
    case ComponentType::GiftEffectManager: return "GiftEffectManager";
  }
  return "";
}

namespace {

// Accepts the object only if it is a data asset and its typeName equals the expected one. A null
// object also gives null, and nothing is logged.
std::shared_ptr<engine::DataAsset> DataOf(const std::shared_ptr<engine::Asset>& object, const char* typeName) {
  auto data = std::dynamic_pointer_cast<engine::DataAsset>(object);
  return data && data->typeName == typeName ? data : nullptr;
}

}  // namespace

void AvatarLazyAsset::Update(std::shared_ptr<engine::Asset> object, ComponentType type) {
  const char* name = TypeNameOf(type);
  switch (type) {
    case ComponentType::AvatarPlayVariant: cache.play = DataOf(object, name); break;
    case ComponentType::AvatarPersonaVariant: cache.persona = DataOf(object, name); break;
    case ComponentType::PhotoBoothVariant: cache.photoBooth = DataOf(object, name); break;
    case ComponentType::SingaroAsset:
    case ComponentType::GiftEffectManager: {
      auto prefab = std::dynamic_pointer_cast<engine::Prefab>(object);
      // Only the prefab kind is checked here, not whether it carries the named component. The null
      // pointer is still stored below.
      if (!prefab) engine::Debug::LogWarning(std::string("AvatarLazyAsset: ") + name + " is not a model template; stored as absent");
      (type == ComponentType::SingaroAsset ? cache.singaro : cache.gift) = prefab;
      break;
    }
  }
  // Published for absent results too, so subscribers have to expect null slots.
  subUpdate.Publish(cache);
}

}  // namespace avs
