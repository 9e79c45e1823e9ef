#pragma once
#include <glm/vec3.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {

class Collider;
class Rigidbody;

// What a body met, as its collision listeners see it.
struct Collision {
  Ref<GameObject> gameObject;  // the other side: its Rigidbody's object, or the lone collider's
  Ref<Collider> collider;      // the other side's collider that was touched
  Ref<Rigidbody> rigidbody;    // the other side's body; null for a kinematic collider
  glm::vec3 point{0};          // world contact point
  glm::vec3 normal{0};         // from the other side towards this one
  glm::vec3 relativeVelocity{0};
};

}  // namespace engine
