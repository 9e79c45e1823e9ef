#pragma once
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace avs {

// One member of the photo booth's group as the camera rig frames it.
struct PhotoBoothGroupTarget {
  engine::Ref<engine::Transform> transform;
  float weight = 1;
  float radius = 0.1f;
};

}  // namespace avs
