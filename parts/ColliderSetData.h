#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/springbone/SpringBoneCollider.h"
#include "common/PartsType.h"

namespace avs {

// The avatar's spring-bone colliders that the bones of one root type collide with.
struct ColliderSetData {
  ENGINE_RECORD(ColliderSetData)
  RootBoneType rootBoneType = RootBoneType::Hair;
  std::vector<engine::Ref<engine::SpringBoneCollider>> springBoneColliders;
};

}  // namespace avs
