#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// On skeleton bones that tops and sets may hide: while removed the bone takes `replaceScale`.
class RemovableBone : public engine::Behaviour {
  ENGINE_COMPONENT(RemovableBone)
 public:
  glm::vec3 replaceScale{0};
  void UpdateBone(bool remove);
};

}  // namespace avs
