/*
 * Describes a marker component without fields; GiftEffectDrop looks for it on what a drop touches,
 * or above that.
 */
#include "effects/CollisionCollector.h"

namespace avs {

const engine::TypeInfo& CollisionCollector::StaticType() {
  static const engine::TypeInfo t =
      engine::TypeBuilder<CollisionCollector>("CollisionCollector").Base<engine::Behaviour>().Build();
  return t;
}

}  // namespace avs
