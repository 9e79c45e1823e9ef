#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/Result.h"

namespace engine {

// Finds an asset that a model template or data asset names but does not hold itself: `kind` is the
// reference's key ("data" for a data asset, "prefab" for another template), `name` the bundle entry
// name. Fails when there is no such asset (an empty message or a null asset: "no <kind> named
// <name>"). The asset loader supplies it (looking in the template's bundle and its dependencies);
// without one such references fail.
using AssetLookup = std::function<Result<std::shared_ptr<Asset>>(std::string_view kind, std::string_view name)>;

}  // namespace engine
