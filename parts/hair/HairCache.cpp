/*
 * Registers the ornament component's type and refreshes the cached ornament points from an object
 * hierarchy.
 */
#include "parts/hair/HairCache.h"

#include "parts/hair/PartsHairOrnament.h"

namespace avs {

const engine::TypeInfo& PartsHairOrnament::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<PartsHairOrnament>("PartsHairOrnament")
                                        .Base<engine::Behaviour>()
                                        .Field("points", &PartsHairOrnament::points)
                                        .Build();
  return t;
}

void HairCache::Update(const engine::GameObject& root) {
  // The list is copied, so later changes to the component's points need another Update.
  if (const auto* ornament = root.GetComponentInChildren<PartsHairOrnament>(true)) ornaments = ornament->points;
}

}  // namespace avs
