#pragma once
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// An avatar of the scene, on its model's root object. The registry owns it through its slot.
class Avatar : public engine::Behaviour {
  ENGINE_COMPONENT(Avatar)
 public:
  // Live input from the host, routed here by the scene manager for the current avatar.
  void SetEyeFigure(float left, float right);
  void SetMouthFigure(std::string_view key, float value);
  void SetMotionTrigger(std::string_view trigger);
  // Called by the registry just before the avatar's object is destroyed.
  void OnDiscard();
};

}  // namespace avs
