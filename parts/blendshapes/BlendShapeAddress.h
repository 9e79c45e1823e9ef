#pragma once
#include <string>

#include "engine/core/TypeInfo.h"

namespace avs {

// A named, addressable face control: the label callers use (`target`), the renderer's object name
// (`skin`), the tuple key inside that renderer's bag (`key`) and the approach speed per second.
struct BlendShapeAddress {
  ENGINE_RECORD(BlendShapeAddress)
  std::string target;
  std::string skin;
  std::string key;
  float speed = 1;
};

}  // namespace avs
