#pragma once
#include "parts/accessories/Accessory.h"

namespace avs {

// Glasses, in front of the eyes.
class AccessoryGlasses : public Accessory {
  ENGINE_COMPONENT(AccessoryGlasses)
 public:
  AccessoryType type() const override { return AccessoryType::Glasses; }
  bool canUseVrm() const override { return false; }
};

}  // namespace avs
