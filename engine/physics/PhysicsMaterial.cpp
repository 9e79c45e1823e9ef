/*
 * Describes friction and bounciness to the type system, so that they can be handled as named
 * fields of a surface material.
 */
#include "engine/physics/PhysicsMaterial.h"

namespace engine {

const TypeInfo& PhysicsMaterial::StaticType() {
  static const TypeInfo t = TypeBuilder<PhysicsMaterial>("PhysicsMaterial")
                                .Field("friction", &PhysicsMaterial::friction)
                                .Field("bounciness", &PhysicsMaterial::bounciness)
                                .Build();
  return t;
}

}  // namespace engine
