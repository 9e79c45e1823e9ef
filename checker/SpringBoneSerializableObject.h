#pragma once
#include <vector>

#include "checker/SpringBoneParams.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// A saved set of spring-bone settings ({"bones": [...]}).
struct SpringBoneSerializableObject {
  ENGINE_RECORD(SpringBoneSerializableObject)
  std::vector<SpringBoneParams> bones;
};

}  // namespace avs
