#pragma once
#include <string>

#include "engine/core/TypeInfo.h"

namespace avs {

// One weight (0 to 1) of a mixture, for the address labelled `target`.
struct BlendShapeTargetValuePair {
  ENGINE_RECORD(BlendShapeTargetValuePair)
  std::string target;
  float value = 0;
};

}  // namespace avs
