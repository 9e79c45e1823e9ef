#pragma once
#include "parts/accessories/Accessory.h"

namespace avs {

// A pet beside the avatar; VRM avatars may have one too.
class AccessoryPet : public Accessory {
  ENGINE_COMPONENT(AccessoryPet)
 public:
  AccessoryType type() const override { return AccessoryType::Pet; }
  bool canUseVrm() const override { return true; }
};

}  // namespace avs
