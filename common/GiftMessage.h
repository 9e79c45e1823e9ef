#pragma once
#include <string>

#include "engine/core/TypeInfo.h"

namespace avs {

// What a gift effect asks of the avatars in one of its phases (set on the gift template): the motion
// trigger to play, and how long an avatar ignores a repeat of that trigger.
struct GiftMessage {
  ENGINE_RECORD(GiftMessage)
  float skipOut = 0;    // seconds
  std::string trigger;  // empty: no reaction
};

}  // namespace avs
