/*
 * Describes the sphere's radius to TypeInfo on top of Collider's fields, built once.
 */
#include "engine/physics/SphereCollider.h"

namespace engine {

const TypeInfo& SphereCollider::StaticType() {
  static const TypeInfo t =
      TypeBuilder<SphereCollider>("SphereCollider").Base<Collider>().Field("radius", &SphereCollider::radius).Build();
  return t;
}

}  // namespace engine
