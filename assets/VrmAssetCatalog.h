#pragma once
#include <string>
#include <vector>

#include "common/AvatarPrefabStatus.h"
#include "engine/content/DataAsset.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// The settings of the VRM models that ship in asset bundles (such models carry none of their own):
// per bundle and asset name, the status and view preset an avatar made from the model starts with.
class VrmAssetCatalog : public engine::DataAsset {
 public:
  ENGINE_RECORD(VrmAssetCatalog)
  const engine::TypeInfo* recordType() const override { return &StaticType(); }

  struct VrmPrefabPreset {
    ENGINE_RECORD(VrmPrefabPreset)
    std::string bundleName;
    std::string prefabName;
    AvatarPrefabStatus preset;
  };

  VrmPrefabPreset defaultPreset;
  std::vector<VrmPrefabPreset> presets;

  // The preset of the first entry whose bundle and asset names equal these exactly, else the default
  // preset's.
  const AvatarPrefabStatus& Get(const std::string& assetPath, const std::string& assetName) const;
};

}  // namespace avs
