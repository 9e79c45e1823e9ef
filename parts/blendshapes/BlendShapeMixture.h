#pragma once
#include <string>
#include <vector>

#include "engine/core/TypeInfo.h"
#include "parts/blendshapes/BlendShapeTargetValuePair.h"

namespace avs {

// A fixed set of weights, such as a head's face shape.
struct BlendShapeMixture {
  ENGINE_RECORD(BlendShapeMixture)
  std::string name;
  std::vector<BlendShapeTargetValuePair> mix;
};

}  // namespace avs
