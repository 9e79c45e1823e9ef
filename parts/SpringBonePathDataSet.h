#pragma once
#include <string>
#include <vector>

#include "engine/core/TypeInfo.h"
#include "common/PartsType.h"

namespace avs {

// Objects of a part (paths relative to the avatar's root object, once the part is on the skeleton)
// whose spring bones collide with the avatar's colliders of a root type.
struct SpringBonePathDataSet {
  ENGINE_RECORD(SpringBonePathDataSet)
  RootBoneType rootBoneType = RootBoneType::Hair;
  std::vector<std::string> springBoneObjPaths;
};

}  // namespace avs
