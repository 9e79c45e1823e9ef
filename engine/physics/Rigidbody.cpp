/*
 * Ties a body to its scene's PhysicsWorld and exposes its settings by name through TypeInfo. Awake
 * finds the world and registers the body; OnDestroy undoes both. In between, velocity calls are
 * passed to the world along with the body itself; without a world they use the values held here.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

const TypeInfo& Rigidbody::StaticType() {
  static const TypeInfo t = TypeBuilder<Rigidbody>("Rigidbody")
                                .Base<Behaviour>()
                                .Field("mass", &Rigidbody::mass)
                                .Field("drag", &Rigidbody::drag)
                                .Field("angularDrag", &Rigidbody::angularDrag)
                                .Field("useGravity", &Rigidbody::useGravity)
                                .Field("isKinematic", &Rigidbody::isKinematic)
                                .Field("freezeRotation", &Rigidbody::freezeRotation)
                                .Build();
  return t;
}

void Rigidbody::Awake() {
  world_ = &PhysicsWorld::Of(scene());
  world_->Register(*this);
}

void Rigidbody::OnDestroy() {
  // Skipped when there is no world to leave. Clearing the Ref afterwards sends later velocity
  // calls to the local values.
  if (PhysicsWorld* w = world_.get()) w->Unregister(*this);
  world_ = nullptr;
}

glm::vec3 Rigidbody::velocity() const {
  const PhysicsWorld* w = world_.get();
  return w ? w->VelocityOf(*this) : velocity_;
}

void Rigidbody::setVelocity(const glm::vec3& v) {
  if (PhysicsWorld* w = world_.get())
    w->SetVelocityOf(*this, v);
  else
    velocity_ = v;
}

glm::vec3 Rigidbody::angularVelocity() const {
  const PhysicsWorld* w = world_.get();
  return w ? w->AngularVelocityOf(*this) : angularVelocity_;
}

void Rigidbody::setAngularVelocity(const glm::vec3& v) {
  if (PhysicsWorld* w = world_.get())
    w->SetAngularVelocityOf(*this, v);
  else
    angularVelocity_ = v;
}

}  // namespace engine
