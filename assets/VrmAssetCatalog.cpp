/*
 * Registers the catalogue's fields with the engine's type information and looks up the preset a
 * model starts with. Get scans the list in order and falls back to the default, so a lookup cannot
 * fail.
 */
#include "assets/VrmAssetCatalog.h"

namespace avs {

const engine::TypeInfo& VrmAssetCatalog::VrmPrefabPreset::StaticType() {
  // Built on the first call, then shared by later ones.
  static const engine::TypeInfo t = engine::TypeBuilder<VrmPrefabPreset>("VrmAssetCatalog.VrmPrefabPreset")
                                        .Field("bundleName", &VrmPrefabPreset::bundleName)
                                        .Field("prefabName", &VrmPrefabPreset::prefabName)
                                        .Field("preset", &VrmPrefabPreset::preset)
                                        .Build();
  return t;
}

const engine::TypeInfo& VrmAssetCatalog::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<VrmAssetCatalog>("VrmAssetCatalog")
                                        .Field("defaultPreset", &VrmAssetCatalog::defaultPreset)
                                        .Field("presets", &VrmAssetCatalog::presets)
                                        .Build();
  return t;
}

// The result refers into this catalogue: it is valid only while the catalogue lives and `presets`
// is not modified.
const AvatarPrefabStatus& VrmAssetCatalog::Get(const std::string& assetPath, const std::string& assetName) const {
  // The comparison is case-sensitive: "Bundle" does not match "bundle".
  for (const VrmPrefabPreset& p : presets)
    if (p.bundleName == assetPath && p.prefabName == assetName) return p.preset;
  return defaultPreset.preset;
}

}  // namespace avs
