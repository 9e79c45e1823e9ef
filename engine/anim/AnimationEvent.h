#pragma once
#include <string>

#include "engine/core/TypeInfo.h"

namespace engine {

// A call that a clip makes when its time passes `time` (seconds): the animator hands it to its
// event receiver, which decides what a function name may reach.
struct AnimationEvent {
  ENGINE_RECORD(AnimationEvent)
  float time = 0;
  std::string functionName;
  std::string stringParameter;
};

}  // namespace engine
