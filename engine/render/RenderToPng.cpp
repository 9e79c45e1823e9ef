#include "engine/render/RenderToPng.h"

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Png.h"
#include "engine/render/RenderTexture.h"

namespace engine {

bool RenderToPng(Scene& scene, const std::string& path, int width, int height, std::string* error) {
  if (!RenderTexture::ValidSize(width, height, error)) return false;
  Camera* camera = Camera::Main(scene);
  if (!camera) {
    if (error) *error = "no active camera in the scene";
    return false;
  }
  auto target = RenderTexture::Create(width, height, error);
  if (!target) return false;
  // Drawn with the camera's own target swapped for ours, so screen-size queries made during the
  // draw (and image effects) see the picture's size; the camera gets its target back either way.
  auto previous = camera->targetTexture;
  camera->targetTexture = target;
  Image image;
  const bool drawn = camera->Render(*target, error) && target->ReadPixels(image, error);
  camera->targetTexture = previous;
  return drawn && WritePng(path, image, error);
}

}  // namespace engine
