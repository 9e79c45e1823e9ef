#include "parts/face/EyesGazer.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/math/Euler.h"
#include "engine/render/Material.h"

namespace avs {

const engine::TypeInfo& EyesGazer::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<EyesGazer>("EyesGazer")
                                        .Field("eyeBalls", &EyesGazer::eyeBalls)
                                        .Field("eyePoint", &EyesGazer::eyePoint)
                                        .Field("scaler", &EyesGazer::scaler)
                                        .Field("speed", &EyesGazer::speed)
                                        .Build();
  return t;
}

void EyesGazer::UpdateGaze(float dt, const glm::vec3* cameraPosition) {
  const bool gaze = ForceGaze == FacialForceGaze::Gaze || (ForceGaze == FacialForceGaze::None && IsGazing);
  const engine::Transform* point = eyePoint.get();
  if (!gaze || !cameraPosition || !point) {
    target = {0, 0};
  } else {
    const glm::vec3 to = *cameraPosition - point->position();
    const float distance = glm::length(to);
    if (distance > 1e-6f && std::isfinite(distance)) {
      // The camera's direction in the eye point's own frame: yaw about its up, pitch about its right.
      const glm::quat inverse = glm::inverse(point->rotation());
      const glm::vec3 d = inverse * (to / distance);
      const float yaw = std::atan2(d.x, d.z) * 57.29577951f;
      const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * 57.29577951f;
      target = {engine::WrapAngle180(yaw) * scaler.x, engine::WrapAngle180(pitch) * scaler.y};
    }
  }
  const float k = std::isfinite(dt) ? std::clamp(speed * dt, 0.0f, 1.0f) : 0.0f;
  current += (target - current) * k;
  Write();
}

void EyesGazer::Write() const {
  for (const auto& ref : eyeBalls)
    if (engine::SkinnedMeshRenderer* r = ref.get())
      for (const auto& m : r->sharedMaterials)
        if (m) m->SetTextureOffset("_MainTex", current);
}

void EyesGazer::Reflesh() {
  for (const auto& ref : eyeBalls)
    if (engine::SkinnedMeshRenderer* r = ref.get())
      for (auto& m : r->sharedMaterials)
        if (m) m = m->Clone();
  Write();
}

}  // namespace avs
