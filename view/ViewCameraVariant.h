#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/ViewCameraPresetRuntime.h"
#include "engine/content/DataAsset.h"
#include "engine/core/TypeInfo.h"
#include "view/ViewCameraPreset.h"

namespace avs {

// An avatar model's camera presets per body-scale preset (a data asset the model's view
// coordinator names): a smaller or taller body gets the framing made for it.
class ViewCameraVariant : public engine::DataAsset {
 public:
  ENGINE_RECORD(ViewCameraVariant)
  const engine::TypeInfo* recordType() const override { return &StaticType(); }

  // A camera preset as authored: whether it is used, whether OptimizeRuntime may retune it, and
  // its camera statuses and dolly scaling.
  struct Preset {
    ENGINE_RECORD(Preset)
    bool usePreset = true;
    bool optimizeRuntime = false;
    std::vector<ViewCameraPresetRuntime::Status> statuses;
    ViewCameraPresetRuntime::DefaultScaler scaler;
  };
  struct BoneScaleVariant {
    ENGINE_RECORD(BoneScaleVariant)
    std::string presetName;  // a body-scale preset name, as the host sends it
    Preset preset;
  };

  std::vector<BoneScaleVariant> variants;

  // The preset of the first variant named exactly `presetName`: one object per variant, shared by
  // every avatar that takes it. Null, with the warning "preset not found: " and the name, when none
  // is.
  std::shared_ptr<ViewCameraPreset> GetPresetByName(std::string_view presetName) const;

 private:
  mutable std::vector<std::shared_ptr<ViewCameraPreset>> made_;  // by variant index, made on first use
};

}  // namespace avs
