#pragma once
#include <memory>

#include "common/Gender.h"
#include "common/Play.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// The base controller for one gender and play mode.
struct AnimationVariant {
  ENGINE_RECORD(AnimationVariant)
  Gender gender = Gender::Male;
  Play play = Play::Stand;
  std::shared_ptr<engine::AnimatorController> controller;
};

}  // namespace avs
