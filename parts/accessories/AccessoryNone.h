#pragma once
#include "parts/accessories/Accessory.h"

namespace avs {

// The empty accessory: what an attach point holds when it holds nothing. Usable on VRM avatars.
class AccessoryNone : public Accessory {
  ENGINE_COMPONENT(AccessoryNone)
 public:
  bool canUseVrm() const override { return true; }
  // A new object "none_c_0001_01" below `root` carrying an empty accessory.
  static AccessoryNone& Create(engine::Transform& root);
};

}  // namespace avs
