#pragma once
#include <deque>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Result.h"
#include "engine/render/DrawItem.h"

namespace engine {

class Camera;
class ImageEffect;
class Renderer;
class RenderTexture;
struct GpuDraw;

// The one place where the scene becomes pictures. Cameras, renderers, materials, lights and image
// effects are scene-side data; the scene renderer reads them and owns everything on the GPU side
// (through the backend in engine/render/gl, the only code that calls GL).
//
// One camera's frame, in order:
//   1. the render queue: the active, enabled renderers of the camera's scene with their supported
//      materials, one item per sub-mesh, sorted opaque (queue up to 2450), alpha-tested (up to
//      2500), then transparent back to front; equal queues keep creation order;
//   2. skinning: each skinned renderer's CPU blend shapes and skinning, uploaded when they changed;
//   3. the draw pass, lit by the scene's brightest directional light plus the ambient colour;
//   4. the post-effect chain: the active, enabled ImageEffect components on the camera's object,
//      in component order, each reading the last picture and writing the next (bloom, the
//      cut-out and captures plug in here); the last writes the target.
class SceneRenderer {
 public:
  static SceneRenderer& Instance();

  // Draws `camera` into `target`; a failure when there is no GL context or the pass fails. An
  // image effect may itself render another camera (the chain is re-entrant).
  Result<void> Render(const Camera& camera, RenderTexture& target);

 private:
  SceneRenderer() = default;
  Result<void> DrawScene(const Camera& camera, RenderTexture& target);
  // Brings a renderer's geometry up to date on the GPU; null when there is nothing to draw.
  static const GpuDraw* Prepare(Renderer& renderer, glm::mat4& model);

  std::vector<DrawItem> items_;  // reused every frame
  // The effects of each camera being drawn, by nesting depth (reused every frame). A deque, so a
  // nested camera growing it leaves the outer camera's list where it is.
  std::deque<std::vector<ImageEffect*>> effects_;
  size_t depth_ = 0;
};

}  // namespace engine
