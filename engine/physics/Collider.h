#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/physics/PhysicsMaterial.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;

// Base of the collision shapes. A collider belongs to the nearest Rigidbody on its own object or a
// parent; one without a Rigidbody is a kinematic collider: it follows its transform every physics
// step (a bone of an animated avatar, a floor) and pushes dynamic bodies without being pushed.
// Inactive colliders take no part in the simulation.
class Collider : public Behaviour {
  ENGINE_COMPONENT(Collider)
 public:
  glm::vec3 center{0};  // local to the transform
  PhysicsMaterial material;
  int layer = 0;  // 0-31; see PhysicsWorld::IgnoreLayerCollision

  void Awake() override;
  void OnDestroy() override;
  // The body this collider belongs to, or null for a kinematic collider (valid after the first step).
  Rigidbody* attachedRigidbody() const { return attached_.get(); }

 protected:
  Collider() = default;

 private:
  friend class PhysicsWorld;
  Ref<PhysicsWorld> world_;
  Ref<Rigidbody> attached_;
};

}  // namespace engine
