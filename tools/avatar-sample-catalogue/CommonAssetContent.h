#pragma once
#include "tools/avatar-sample-catalogue/CatalogueContent.h"

namespace avs {

// The common bundle: the common template "AvatarCommonAsset.prefab" (its root carries the
// AvatarCommonAsset component) and the data assets it names: the body-scale presets
// ("bonescalevariant.json"), the hair and skin colour books ("haircolorbook.json",
// "skincolorbook.json"). Fields whose content belongs to parts not built yet stay empty; the work
// that builds them adds their data here.
class CommonAssetContent {
 public:
  static void Add(CatalogueContent& content);
};

}  // namespace avs
