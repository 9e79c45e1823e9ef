#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/TypeInfo.h"

namespace avs {

// One body-scale preset: the names it is chosen under and the local scale of each bone it sets.
struct BoneScaleSetting {
  ENGINE_RECORD(BoneScaleSetting)
  struct BoneScaleData {
    ENGINE_RECORD(BoneScaleData)
    std::string shortName;
    // Path of the bone below the avatar's root object.
    std::string boneName;
    glm::vec3 boneScale{1};
  };
  std::vector<std::string> presetNames;
  std::vector<BoneScaleData> boneSettings;

  // The first of the preset names; empty when there is none.
  const std::string& presetName() const;
  // True when one of the preset names equals `name` exactly.
  bool Match(std::string_view name) const;
};

}  // namespace avs
