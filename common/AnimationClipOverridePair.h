#pragma once
#include <memory>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// A replaceable clip: `key` names its role in a controller, `clip` is the clip for it.
struct AnimationClipOverridePair {
  ENGINE_RECORD(AnimationClipOverridePair)
  std::string key;
  std::shared_ptr<engine::AnimationClip> clip;
};

}  // namespace avs
