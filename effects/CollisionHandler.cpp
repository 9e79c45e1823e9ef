/*
 * Describes the contact publisher, which has no fields; GiftEffectDrop adds one in Build when its
 * object has none.
 */
#include "effects/CollisionHandler.h"

namespace avs {

const engine::TypeInfo& CollisionHandler::StaticType() {
  static const engine::TypeInfo t =
      engine::TypeBuilder<CollisionHandler>("CollisionHandler").Base<engine::Behaviour>().Build();
  return t;
}

}  // namespace avs
