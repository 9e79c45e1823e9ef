#pragma once
#include <vector>

#include "capture/PhotoBoothPreset.h"
#include "engine/content/DataAsset.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// The photo booth's content (a lazily loaded data asset): its presets, and how the spring bones are
// settled after posing.
class PhotoBoothVariant : public engine::DataAsset {
 public:
  ENGINE_RECORD(PhotoBoothVariant)
  const engine::TypeInfo* recordType() const override { return &StaticType(); }

  struct BoneDynamics {
    ENGINE_RECORD(BoneDynamics)
    int iter = 30;
    float time = 1.0f / 30;
  };

  BoneDynamics dynamics;
  std::vector<PhotoBoothPreset> presets;
};

}  // namespace avs
