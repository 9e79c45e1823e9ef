#pragma once
#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// Marks an object (in accessory and effect content) that sits at its avatar's fixed face point;
// the avatar's face point moves it whenever the avatar is placed.
class FacePointTransform : public engine::Behaviour {
  ENGINE_COMPONENT(FacePointTransform)
 public:
  void SetFocus(const engine::Transform& focus);
};

}  // namespace avs
