#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/AssetLookup.h"
#include "engine/core/Asset.h"

namespace engine {

class Prefab;

// How templates and data assets name assets: a one-key object whose key is the asset's kind and
// whose value is its name:
//   {"mesh": "body"}, {"material": "skin"}, {"texture": "skin_tex"}   assets inside the same GLB
//   {"shader": "Avatar/Skin"}                                       the scene's shader of that name
//   {"data": "haircolorbook.json"}, {"prefab": "smartphone.prefab"} bundle entries (AssetLookup)
class AssetReference {
 public:
  // Fails when the value is not such an object or names nothing. `local` holds the GLB's own
  // assets (null for data assets, which hold none).
  static Result<std::shared_ptr<Asset>> Resolve(const nlohmann::json& value, const Prefab* local,
                                                const AssetLookup& lookup);
  // The key of a value shaped as a reference (a one-key object holding a text), else null.
  static const std::string* KeyIn(const nlohmann::json& value);
  // The reference key for an asset's kind ("mesh", ...), empty for a kind that cannot be named.
  static std::string KeyOf(const Asset& asset);
};

}  // namespace engine
