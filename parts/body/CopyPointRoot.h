#pragma once
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "common/PartsType.h"

namespace avs {

// An extra-bone root, of a skeleton or of a part, with its type (the field's name is historical: it
// holds a root type, not a part type).
struct CopyPointRoot {
  ENGINE_RECORD(CopyPointRoot)
  RootBoneType partsType = RootBoneType::Hair;
  engine::Ref<engine::Transform> rootTransform;
};

}  // namespace avs
