#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// Points on a hair where accessories (caps) may sit. It lives inside the hair's bone tree, so it
// comes onto the skeleton with it.
class PartsHairOrnament : public engine::Behaviour {
  ENGINE_COMPONENT(PartsHairOrnament)
 public:
  std::vector<engine::Ref<engine::Transform>> points;
};

}  // namespace avs
