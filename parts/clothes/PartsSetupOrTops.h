#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "parts/clothes/AvatarClothes.h"
#include "parts/hair/AvatarHair.h"

namespace avs {

// On every set and tops template: whether the set renderer shows instead of the separate garments,
// the animator avatar the garment needs, its bust presets and how it reshapes the hair.
class PartsSetupOrTops : public engine::Behaviour {
  ENGINE_COMPONENT(PartsSetupOrTops)
 public:
  bool useSetup = false;
  int avatar = 0;
  std::vector<AvatarClothes::Busts::ScalePreset> bustPresets;
  AvatarHair::Reshape hairReshape;
};

}  // namespace avs
