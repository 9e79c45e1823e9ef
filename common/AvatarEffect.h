#pragma once
#include "common/GiftEffect.h"
#include "common/GiftMessage.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace avs {

// A gift effect reaching an avatar: which kind, the gift object (a component of the effects
// layer), the phase it is in and that phase's message.
struct AvatarEffect {
  GiftEffect effect = GiftEffect::Drop;
  engine::Ref<engine::Component> obj;
  int phase = 0;
  GiftMessage msg;
};

}  // namespace avs
