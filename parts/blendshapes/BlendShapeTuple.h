#pragma once
#include <string>

#include "engine/core/TypeInfo.h"

namespace avs {

// Where a key lives in one mesh: its blend-shape index (negative when the mesh lacks it) and full
// name. A tuple with an empty key stands for "no tuple" (a key the part's bag did not have).
struct BlendShapeTuple {
  ENGINE_RECORD(BlendShapeTuple)
  std::string key;
  int index = -1;
  std::string blendShapeName;
  bool empty() const { return key.empty(); }
};

}  // namespace avs
