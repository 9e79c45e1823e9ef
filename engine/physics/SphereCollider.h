#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A sphere around `center`; the radius scales with the largest axis of the transform's scale.
class SphereCollider : public Collider {
  ENGINE_COMPONENT(SphereCollider)
 public:
  float radius = 0.5f;
};

}  // namespace engine
