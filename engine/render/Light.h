#pragma once
#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Color.h"

namespace engine {

enum class LightType { Directional = 0 };

// A light of the scene. Directional: shines along its transform's forward axis (+z). Cameras light
// their scene with its brightest active, enabled directional light (colour x intensity) plus the
// ambient colour of RenderSettings.
class Light : public Behaviour {
  ENGINE_COMPONENT(Light)
 public:
  Light();
  ~Light() override;

  LightType lightType = LightType::Directional;
  Color color = Color::White();
  float intensity = 1;
};

}  // namespace engine
