#pragma once
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {

class PhysicsWorld;

// A body moved by the physics step: its shape is every collider on its object and below it (down to
// the next Rigidbody). A dynamic body writes its pose to its transform after each step; moving the
// transform by hand teleports it. A kinematic body follows its transform like a lone collider.
// Switching the object off takes the body out of the simulation; switching it on puts it back where
// its transform is, with its velocity.
class Rigidbody : public Behaviour {
  ENGINE_COMPONENT(Rigidbody)
 public:
  float mass = 1.0f;
  float drag = 0.0f;  // linear damping, 0-1
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  bool freezeRotation = false;

  void Awake() override;
  void OnDestroy() override;

  glm::vec3 velocity() const;
  void setVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;
  void setAngularVelocity(const glm::vec3& v);

 private:
  friend class PhysicsWorld;
  Ref<PhysicsWorld> world_;
  glm::vec3 velocity_{0};  // kept while the body is out of the simulation
  glm::vec3 angularVelocity_{0};
  void* body_ = nullptr;  // the world's record of this body while it is simulated
};

}  // namespace engine
