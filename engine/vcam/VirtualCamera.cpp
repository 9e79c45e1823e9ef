#include "engine/vcam/VirtualCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

namespace {

// The tightest camera along one picture axis. In the camera's frame (its rotation kept) a target at
// lateral offset `u` and depth `z` with radius `r` lies inside the window [lo, hi] (tangents of the
// angles off the view axis) for a camera at (c, d) when lo (z - d) <= u - r - c and
// u + r - c <= hi (z - d). Over all targets that is c - lo d <= C and hi d - c <= D with
// C = min(u - r - lo z) and D = min(hi z - u - r); the camera nearest the group meets both.
struct AxisFit {
  float lo = 0, hi = 0;
  float C = std::numeric_limits<float>::max(), D = std::numeric_limits<float>::max();
  void Add(float u, float z, float r) {
    C = std::min(C, u - r - lo * z);
    D = std::min(D, hi * z - u - r);
  }
  float Depth() const { return (C + D) / (hi - lo); }
  // The lateral position for depth `d`: the middle of what fits (one position when this axis binds).
  float Lateral(float d) const { return 0.5f * ((hi * d - D) + (C + lo * d)); }
};

}  // namespace

void VirtualCamera::Step(float dt) {
  Transform& self = transform();
  const glm::quat rotation = self.rotation();
  const glm::vec3 right = rotation * glm::vec3(1, 0, 0), up = rotation * glm::vec3(0, 1, 0),
                  forward = rotation * glm::vec3(0, 0, 1);
  const float tanV = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 170.0f)) * 0.5f);
  const Camera* camera = output.get();
  const float aspect = camera ? std::clamp(camera->aspect(), 0.01f, 100.0f) : 1.0f;
  const float fraction = std::clamp(groupFraction, 0.05f, 1.0f);
  // The window: `fraction` of the width, centred; `fraction` of the height around screenY, kept
  // inside the picture.
  const float centreY = std::clamp(screenY, 0.0f, 1.0f) * 2 - 1;
  const float halfY = std::max(0.05f, std::min(fraction, 1 - std::abs(centreY)));
  AxisFit across{-fraction * tanV * aspect, fraction * tanV * aspect};
  AxisFit along{(centreY - halfY) * tanV, (centreY + halfY) * tanV};
  bool any = false;
  for (const Target& t : targets)
    if (const Transform* tr = t.transform.get(); tr && t.weight > 0) {
      const glm::vec3 p = tr->position();
      const float z = glm::dot(p, forward), r = std::max(t.radius, 0.01f);
      across.Add(glm::dot(p, right), z, r);
      along.Add(glm::dot(p, up), z, r);
      any = true;
    }
  if (any) {
    const float depth = std::min(across.Depth(), along.Depth());
    const glm::vec3 wanted = right * across.Lateral(depth) + up * along.Lateral(depth) + forward * depth;
    const float k = dt < 0 || damping <= 0 ? 1.0f : std::clamp(dt / damping, 0.0f, 1.0f);
    self.setPosition(glm::mix(self.position(), wanted, k));
  }
  if (Camera* out = output.get()) {
    const glm::quat roll = glm::angleAxis(glm::radians(dutch), glm::vec3(0, 0, 1));
    out->transform().setPosition(self.position());
    out->transform().setRotation(self.rotation() * roll);
    out->orthographic = false;
    out->fieldOfView = fieldOfView;
  }
}

}  // namespace engine
