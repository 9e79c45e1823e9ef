/*
 * Describes a gift phase's message, its repeat interval and motion trigger, so that both can be
 * set by field name.
 */
#include "common/GiftMessage.h"

namespace avs {

const engine::TypeInfo& GiftMessage::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<GiftMessage>("GiftObject.Message")
                                        .Field("skipOut", &GiftMessage::skipOut)
                                        .Field("trigger", &GiftMessage::trigger)
                                        .Build();
  return t;
}

}  // namespace avs
