#pragma once
#include "tools/avatar-sample-catalogue/CatalogueContent.h"

namespace avs {

// The stream-effect assets, loaded lazily after the common asset: the gift asset (bundle
// "effect_gift", template "gifteffects.prefab": two drops of different size and bounce, a cracker
// with its bloom screen effect, the ground collector) and the karaoke asset (bundle
// "effect_singaro", template "singaro.prefab": stage lights and sparkles, one set on the camera).
class EffectsContent {
 public:
  static void Add(CatalogueContent& content);
};

}  // namespace avs
