#pragma once
#include "engine/core/TypeInfo.h"
#include "engine/physics/CollisionListener.h"
#include "engine/rx/Subject.h"

namespace avs {

// Publishes every contact that its object's body begins, on OnContact (in the physics stage).
class CollisionHandler : public engine::CollisionListener {
  ENGINE_COMPONENT(CollisionHandler)
 public:
  void OnCollisionEnter(const engine::Collision& collision) override { subContact.Publish(collision); }
  engine::Subject<engine::Collision>& OnContact() { return subContact; }

 private:
  engine::Subject<engine::Collision> subContact;
};

}  // namespace avs
