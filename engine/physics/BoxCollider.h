#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A box of `size` around `center`, turned with the transform and scaled by its scale.
class BoxCollider : public Collider {
  ENGINE_COMPONENT(BoxCollider)
 public:
  glm::vec3 size{1};
};

}  // namespace engine
