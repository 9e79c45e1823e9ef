#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"

namespace engine {

// A group of spheres, fixed to this object's transform, that spring-bone joints are kept out of
// (a VRM 0.x collider group).
class SpringBoneCollider : public Behaviour {
  ENGINE_COMPONENT(SpringBoneCollider)
 public:
  struct Sphere {
    ENGINE_RECORD(Sphere)
    glm::vec3 offset{0};  // local to the transform
    float radius = 0.05f;
  };
  std::vector<Sphere> colliders;
};

}  // namespace engine
