#pragma once
#include <string>
#include <vector>

#include "common/AnimationClipOverridePair.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// The clips of one base controller (`controllerName`) for one persona (`presetName`), by key.
struct AnimationClipOverrideProxy {
  ENGINE_RECORD(AnimationClipOverrideProxy)
  std::string presetName;
  std::string controllerName;
  std::vector<AnimationClipOverridePair> pairs;
};

}  // namespace avs
