#pragma once
#include <string>
#include <vector>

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

  // The body-scale presets of a gender ('f' or 'm'): each name and how much it scales the body at
  // the hips (the neck variants keep their size's scale).
  struct BodyScale {
    std::string name;
    float scale;
  };
  static std::vector<BodyScale> BodyScales(char gender);
};

}  // namespace avs
