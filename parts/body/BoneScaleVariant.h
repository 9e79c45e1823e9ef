#pragma once
#include <string>
#include <vector>

#include "engine/content/DataAsset.h"
#include "parts/body/BoneScaleSetting.h"

namespace avs {

// The body-scale preset catalogue (the common asset's `boneScales`).
class BoneScaleVariant : public engine::DataAsset {
 public:
  ENGINE_RECORD(BoneScaleVariant)
  const engine::TypeInfo* recordType() const override { return &StaticType(); }
  std::vector<BoneScaleSetting> boneScaleSettings;
  // Bone paths set back to scale (1, 1, 1) before every application.
  std::vector<std::string> preNormalizeBoneNames;
};

}  // namespace avs
