#include "engine/vcam/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"

namespace engine {

const TypeInfo& VirtualCamera::StaticType() {
  static const TypeInfo t = TypeBuilder<VirtualCamera>("VirtualCamera")
                                .Base<Behaviour>()
                                .Field("fieldOfView", &VirtualCamera::fieldOfView)
                                .Field("dutch", &VirtualCamera::dutch)
                                .Field("groupFraction", &VirtualCamera::groupFraction)
                                .Field("screenY", &VirtualCamera::screenY)
                                .Field("damping", &VirtualCamera::damping)
                                .Build();
  return t;
}

void VirtualCamera::Awake() {
  scene().EveryPreRender(*this, [this] { Step(scene().time().deltaTime()); });
}

void VirtualCamera::Snap() { Step(-1); }

void VirtualCamera::Step(float dt) {
  // The weighted bounding sphere: centre the weighted mean, radius reaching every target's sphere.
  glm::vec3 centre(0);
  float total = 0;
  for (const Target& t : targets)
    if (const Transform* tr = t.transform.get(); tr && t.weight > 0) {
      centre += tr->position() * t.weight;
      total += t.weight;
    }
  Transform& self = transform();
  if (total > 0) {
    centre /= total;
    float radius = 0;
    for (const Target& t : targets)
      if (const Transform* tr = t.transform.get(); tr && t.weight > 0)
        radius = std::max(radius, glm::length(tr->position() - centre) + std::max(t.radius, 0.0f));
    radius = std::max(radius, 0.01f);
    const float halfFov = glm::radians(std::clamp(fieldOfView, 1.0f, 170.0f)) * 0.5f;
    const float fraction = std::clamp(groupFraction, 0.05f, 1.0f);
    // The sphere's height on the picture is 2r at the distance where the half view height is r / fraction.
    const float distance = radius / fraction / std::tan(halfFov);
    const glm::quat rotation = self.rotation();
    const glm::vec3 forward = rotation * glm::vec3(0, 0, 1), up = rotation * glm::vec3(0, 1, 0);
    // Moving the camera down by `offset` puts the centre that far above the picture's middle.
    const float offset = (std::clamp(screenY, 0.0f, 1.0f) - 0.5f) * 2 * std::tan(halfFov) * distance;
    const glm::vec3 wanted = centre - forward * distance - up * offset;
    const float k = dt < 0 || damping <= 0 ? 1.0f : std::clamp(dt / damping, 0.0f, 1.0f);
    self.setPosition(glm::mix(self.position(), wanted, k));
  }
  if (Camera* camera = output.get()) {
    const glm::quat roll = glm::angleAxis(glm::radians(dutch), glm::vec3(0, 0, 1));
    camera->transform().setPosition(self.position());
    camera->transform().setRotation(self.rotation() * roll);
    camera->orthographic = false;
    camera->fieldOfView = fieldOfView;
  }
}

}  // namespace engine
