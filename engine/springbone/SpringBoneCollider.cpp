/*
 * Describes the collider group and its sphere record to the type system, tying field names to
 * members.
 */
#include "engine/springbone/SpringBoneCollider.h"

namespace engine {

const TypeInfo& SpringBoneCollider::Sphere::StaticType() {
  // Built on the first call and kept until program exit, so callers may hold the returned
  // reference.
  static const TypeInfo t = TypeBuilder<Sphere>("SpringBoneCollider.Sphere")
                                .Field("offset", &Sphere::offset)
                                .Field("radius", &Sphere::radius)
                                .Build();
  return t;
}

const TypeInfo& SpringBoneCollider::StaticType() {
  // Unlike the plain sphere record, this one names a base, Behaviour.
  static const TypeInfo t = TypeBuilder<SpringBoneCollider>("SpringBoneCollider")
                                .Base<Behaviour>()
                                .Field("colliders", &SpringBoneCollider::colliders)
                                .Build();
  return t;
}

}  // namespace engine
