#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Result.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Color.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"

namespace engine {

enum class CameraClearFlags { SolidColor = 0, Depth = 1, Nothing = 2 };

// Looks along its transform's forward axis (+z), y up. Scene-side data: the SceneRenderer draws
// what the camera sees (the active, enabled renderers of its scene in render-queue order, then the
// ImageEffect components on its game object in order; see SceneRenderer).
//
// Targets: Render(target) draws into a given render target. A camera with a targetTexture also draws
// into it by itself at the render step of every frame (this is how captures take the next frame).
// A camera without one draws nothing by itself: there is no screen when running headless.
class Camera : public Behaviour {
  ENGINE_COMPONENT(Camera)
 public:
  Camera();
  ~Camera() override;

  bool orthographic = false;
  float fieldOfView = 60;       // vertical, degrees
  float orthographicSize = 5;   // half the view height, world units
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  // The scene's main camera (see Main).
  bool isMain = false;
  std::shared_ptr<RenderTexture> targetTexture;

  // The first active, enabled camera of `scene` with isMain, else the first active, enabled one.
  static Camera* Main(const Scene& scene);

  // Draws into `target`; a failure when there is no GL context or the pass fails.
  Result<void> Render(RenderTexture& target);
  // Draws into targetTexture (a failure when there is none).
  Result<void> Render();

  // Size of the picture the camera draws: its target's, else the screen's (Settings).
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;
  glm::mat4 worldToCameraMatrix() const;
  glm::mat4 projectionMatrix() const;
  // The projection for a picture of the given width / height.
  glm::mat4 ProjectionFor(float aspect) const;
  // Pixels from the left and from the bottom of the picture, z = distance along the view axis.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  // Normalised: (0, 0) bottom-left, (1, 1) top-right.
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;

  void Awake() override;

 private:
  bool reportedFailure_ = false;
};

}  // namespace engine
