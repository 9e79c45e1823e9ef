#pragma once
#include "engine/core/Component.h"
#include "engine/physics/Collision.h"

namespace engine {

// Receives the contacts that its object's body (its Rigidbody, or its lone collider) begins, in the
// physics step of the frame, after the step that made them. Only a new contact is reported: a pair
// that stays in touch is reported again only after it has separated.
class CollisionListener : public Behaviour {
 public:
  virtual void OnCollisionEnter(const Collision& collision) = 0;
};

}  // namespace engine
