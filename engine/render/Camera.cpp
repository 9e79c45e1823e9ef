/*
 * Turns a camera's settings and transform into view and projection matrices, maps world points to
 * viewport and pixel positions, and hands drawing to the SceneRenderer. Awake hooks the frame's
 * render step, so a camera with a target draws through the same Render that callers use. Picture
 * size comes from the target, or else the screen settings, and feeds the aspect, then the
 * projection, then the point mapping.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/render/SceneRenderer.h"

namespace engine {

const TypeInfo& Camera::StaticType() {
  static const TypeInfo t = TypeBuilder<Camera>("Camera")
                                .Base<Behaviour>()
                                .Field("orthographic", &Camera::orthographic)
                                .Field("fieldOfView", &Camera::fieldOfView)
                                .Field("orthographicSize", &Camera::orthographicSize)
                                .Field("nearClipPlane", &Camera::nearClipPlane)
                                .Field("farClipPlane", &Camera::farClipPlane)
                                .Field("backgroundColor", &Camera::backgroundColor)
                                .Field("clearFlags", &Camera::clearFlags)
                                .Field("isMain", &Camera::isMain)
                                .Build();
  return t;
}

Camera::Camera() = default;
Camera::~Camera() = default;

void Camera::Awake() {
  // Cameras with a target draw at the render step of every frame.
  Own(scene().onRender().Subscribe([this](const Unit&) {
    if (!targetTexture || !isActiveAndEnabled()) return;
    // A success re-arms the report, so a camera failing for 100 frames in a row logs once, and
    // logs again only if it fails after a frame that drew.
    if (auto drawn = Render(*targetTexture)) {
      reportedFailure_ = false;
    } else if (!reportedFailure_) {
      reportedFailure_ = true;
      Debug::LogError("Camera \"" + gameObject().name() + "\": " + drawn.error());
    }
  }));
}

Camera* Camera::Main(const Scene& scene) {
  Camera* first = nullptr;
  for (GameObject* root : scene.roots()) {
    Camera* found = nullptr;
    root->Visit(false, [&](const GameObject& go) {
      for (const auto& c : go.components())
        if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->isActiveAndEnabled()) {
          // The fallback is kept across roots and returned only once no root has given an isMain
          // camera.
          if (!first) first = cam;
          if (cam->isMain) {
            found = cam;
            return false;
          }
        }
      return true;
    });
    if (found) return found;
  }
  return first;
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : Settings::Current().screenWidth; }
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height() : Settings::Current().screenHeight; }

float Camera::aspect() const {
  const int h = pixelHeight();
  return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

glm::mat4 Camera::worldToCameraMatrix() const {
  // Only position and rotation go in, so a scaled transform does not stretch the view.
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
  return glm::inverse(world);
}

glm::mat4 Camera::ProjectionFor(float aspectRatio) const {
  const float nearPlane = std::max(nearClipPlane, 1e-4f);
  // Far stays at least 0.1% beyond near, since equal planes divide by zero in the projection: near
  // 0.3 with far 0.1 gives far 0.3003.
  const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
  if (orthographic) {
    const float h = orthographicSize;
    // Size 5 at aspect 2 spans -10 to 10 across and -5 to 5 up.
    return glm::orthoLH_NO(-h * aspectRatio, h * aspectRatio, -h, h, nearPlane, farPlane);
  }
  const float fov = std::clamp(fieldOfView, 0.01f, 179.0f);
  return glm::perspectiveLH_NO(glm::radians(fov), aspectRatio, nearPlane, farPlane);
}

glm::mat4 Camera::projectionMatrix() const { return ProjectionFor(aspect()); }

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  const glm::vec4 view = worldToCameraMatrix() * glm::vec4(world, 1);
  const glm::vec4 clip = projectionMatrix() * view;
  // Avoids dividing by zero for a point level with a perspective camera. Behind it w is negative,
  // so x and y come out mirrored; the negative z tells such points apart.
  const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const glm::vec3 v = WorldToViewportPoint(world);
  return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Result<void> Camera::Render() {
  if (!targetTexture) return Fail("Camera \"" + gameObject().name() + "\" has no target texture");
  return Render(*targetTexture);
}

Result<void> Camera::Render(RenderTexture& target) { return SceneRenderer::Instance().Render(*this, target); }

}  // namespace engine
