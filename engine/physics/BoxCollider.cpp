/*
 * Describes the box collider to the type system, adding `size` to Collider's fields.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

const TypeInfo& BoxCollider::StaticType() {
  static const TypeInfo t =
      TypeBuilder<BoxCollider>("BoxCollider").Base<Collider>().Field("size", &BoxCollider::size).Build();
  return t;
}

}  // namespace engine
