#pragma once
#include "engine/core/TypeInfo.h"

namespace engine {

// Surface response of a collider. Two touching surfaces use the product of their frictions and the
// larger of their bouncinesses, so a bouncy object bounces off a plain floor.
struct PhysicsMaterial {
  ENGINE_RECORD(PhysicsMaterial)
  float friction = 0.6f;
  float bounciness = 0.0f;  // 0: no bounce, 1: keeps its speed
};

}  // namespace engine
