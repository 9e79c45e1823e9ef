#pragma once
#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// Marks the objects (the ground of the gift asset) whose contact ends a gift drop's fall.
class CollisionCollector : public engine::Behaviour {
  ENGINE_COMPONENT(CollisionCollector)
};

}  // namespace avs
