/*
 * Describes the fields shared by the collision shapes and keeps each collider registered with its
 * scene's PhysicsWorld from Awake to OnDestroy.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

const TypeInfo& Collider::StaticType() {
  static const TypeInfo t = TypeBuilder<Collider>("Collider")
                                .Base<Behaviour>()
                                .Field("center", &Collider::center)
                                .Field("material", &Collider::material)
                                .Field("layer", &Collider::layer)
                                .Build();
  return t;
}

void Collider::Awake() {
  world_ = &PhysicsWorld::Of(scene());
  world_->Register(*this);
}

void Collider::OnDestroy() {
  // The world is an object of the same scene and may have been destroyed first.
  if (PhysicsWorld* w = world_.get()) w->Unregister(*this);
  world_ = nullptr;
}

}  // namespace engine
