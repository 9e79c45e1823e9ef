#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Asset.h"

namespace engine {

// Finds an asset that a model template or data asset names but does not hold itself: `kind` is the
// reference's key ("data" for a data asset, "prefab" for another template), `name` the bundle entry
// name. Returns null with `error` set when there is no such asset. The asset loader supplies it
// (looking in the template's bundle and its dependencies); without one such references fail.
using AssetLookup =
    std::function<std::shared_ptr<Asset>(std::string_view kind, std::string_view name, std::string& error)>;

}  // namespace engine
