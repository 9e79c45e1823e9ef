#pragma once
#include "parts/accessories/Accessory.h"

namespace avs {

// Wings, on the back.
class AccessoryWings : public Accessory {
  ENGINE_COMPONENT(AccessoryWings)
 public:
  AccessoryType type() const override { return AccessoryType::Wings; }
  bool canUseVrm() const override { return false; }
};

}  // namespace avs
