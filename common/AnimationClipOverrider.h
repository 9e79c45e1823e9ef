#pragma once
#include <vector>

#include "common/AnimationClipOverridePair.h"
#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// On a piece of clothing: the clips it wants for given keys (a skirt may need other clips than
// trousers). They win over the persona's clips while it is worn.
class AnimationClipOverrider : public engine::Behaviour {
  ENGINE_COMPONENT(AnimationClipOverrider)
 public:
  std::vector<AnimationClipOverridePair> pairs;
};

}  // namespace avs
