#pragma once
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace avs {

// The ornament points of an avatar's present hair, for accessories that sit on them.
struct HairCache {
  std::vector<engine::Ref<engine::Transform>> ornaments;
  // Takes the points of the first PartsHairOrnament below `root` (inactive objects included); keeps
  // the previous points when there is none.
  void Update(const engine::GameObject& root);
};

}  // namespace avs
