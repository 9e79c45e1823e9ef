#include "engine/render/RenderToPng.h"

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/PendingReadBack.h"
#include "engine/render/PictureWriter.h"
#include "engine/render/RenderTexture.h"

namespace engine {

namespace {

// The target of the last picture, reused while pictures keep its size.
std::shared_ptr<RenderTexture> TargetFor(int width, int height, std::string* error) {
  static std::shared_ptr<RenderTexture> target;
  if (!target || target->width() != width || target->height() != height) {
    target.reset();  // free the old one first: GPU memory for two large targets may not be there
    target = RenderTexture::Create(width, height, error);
  }
  return target;
}

// Draws the picture into the shared target; null with `error` filled when it cannot be drawn.
std::shared_ptr<RenderTexture> DrawPicture(Scene& scene, int width, int height, std::string* error) {
  if (!RenderTexture::ValidSize(width, height, error)) return nullptr;
  Camera* camera = Camera::Main(scene);
  if (!camera) {
    if (error) *error = "no active camera in the scene";
    return nullptr;
  }
  // The target is drawn again: the pictures queued from it are read back first.
  PictureWriter::Shared().ReadAll();
  auto target = TargetFor(width, height, error);
  if (!target) return nullptr;
  auto previous = camera->targetTexture;
  camera->targetTexture = target;
  const bool drawn = camera->Render(*target, error);
  camera->targetTexture = previous;
  return drawn ? target : nullptr;
}

}  // namespace

bool RenderPicture(Scene& scene, int width, int height, Image& out, std::string* error) {
  auto target = DrawPicture(scene, width, height, error);
  return target && target->ReadPixels(out, error);
}

std::shared_ptr<PictureJob> RenderToPngAsync(Scene& scene, const std::string& path, int width, int height,
                                             std::string* error) {
  auto target = DrawPicture(scene, width, height, error);
  if (!target) return nullptr;
  return PictureWriter::Shared().Write(PendingReadBack::Start(std::move(target)), path);
}

bool RenderToPng(Scene& scene, const std::string& path, int width, int height, std::string* error) {
  auto job = RenderToPngAsync(scene, path, width, height, error);
  if (!job) return false;
  job->Wait();
  if (!job->ok() && error) *error = job->error();
  return job->ok();
}

}  // namespace engine
