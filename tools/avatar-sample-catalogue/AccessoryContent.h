#pragma once
#include "tools/avatar-sample-catalogue/CatalogueContent.h"

namespace avs {

// Accessories, one kind per attach point: caps ("headtop"), glasses ("eyefront", with lenses on the
// "lens" shader), scarves ("neckorigin", skinned to their own "root/.../neck/scarf_root" chain so
// they can be grafted onto the avatar's skeleton), pets ("pet") and wings ("spineback"), and the
// empty accessory. Each template's root sits at the anchor it is built on. Accessory assets are
// also stored under the short name the avatar checker uses ("glasses_c_0001_01.prefab").
class AccessoryContent {
 public:
  static void Add(CatalogueContent& content);
};

}  // namespace avs
