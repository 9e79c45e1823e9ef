#pragma once
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "common/FacialEvent.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace avs {

// Turns the pupils towards the camera by moving the eyeball materials' "_MainTex" offset: the
// camera's yaw and pitch seen from `eyePoint`, times `scaler` (offset per degree), eased at `speed`.
struct EyesGazer {
  ENGINE_RECORD(EyesGazer)
  std::vector<engine::Ref<engine::SkinnedMeshRenderer>> eyeBalls;
  engine::Ref<engine::Transform> eyePoint;  // between the eyes, facing forward
  glm::vec2 scaler{0, 0};
  float speed = 10;

  bool IsGazing = false;
  FacialForceGaze ForceGaze = FacialForceGaze::None;
  glm::vec2 current{0, 0};
  glm::vec2 target{0, 0};

  // One frame. Without a camera the pupils return to the centre; with the camera exactly at the eye
  // point the target stays as it was.
  void UpdateGaze(float dt, const glm::vec3* cameraPosition);
  // Gives each eyeball renderer its own materials, at the present offset.
  void Reflesh();

 private:
  void Write() const;
};

}  // namespace avs
