#include "engine/render/RenderToPng.h"

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/PendingReadBack.h"
#include "engine/render/PictureWriter.h"
#include "engine/render/RenderTexture.h"

namespace engine {

namespace {

// The target of the last picture, reused while pictures keep its size.
Result<std::shared_ptr<RenderTexture>> TargetFor(int width, int height) {
  static std::shared_ptr<RenderTexture> target;
  if (!target || target->width() != width || target->height() != height) {
    target.reset();  // free the old one first: GPU memory for two large targets may not be there
    auto made = RenderTexture::Create(width, height);
    if (!made) return made;
    target = std::move(*made);
  }
  return target;
}

// Draws the picture into the shared target.
Result<std::shared_ptr<RenderTexture>> DrawPicture(Scene& scene, int width, int height) {
  if (auto valid = RenderTexture::ValidSize(width, height); !valid) return Fail(valid.error());
  Camera* camera = Camera::Main(scene);
  if (!camera) return Fail("no active camera in the scene");
  // The target is drawn again: the pictures queued from it are read back first.
  PictureWriter::Shared().ReadAll();
  auto target = TargetFor(width, height);
  if (!target) return target;
  auto previous = camera->targetTexture;
  camera->targetTexture = *target;
  auto drawn = camera->Render(**target);
  camera->targetTexture = previous;
  if (!drawn) return Fail(drawn.error());
  return target;
}

}  // namespace

Result<void> RenderPicture(Scene& scene, int width, int height, Image& out) {
  auto target = DrawPicture(scene, width, height);
  if (!target) return Fail(target.error());
  return (*target)->ReadPixels(out);
}

Result<std::shared_ptr<PictureJob>> RenderToPngAsync(Scene& scene, const std::string& path, int width, int height) {
  auto target = DrawPicture(scene, width, height);
  if (!target) return Fail(target.error());
  return PictureWriter::Shared().Write(PendingReadBack::Start(std::move(*target)), path);
}

Result<void> RenderToPng(Scene& scene, const std::string& path, int width, int height) {
  auto job = RenderToPngAsync(scene, path, width, height);
  if (!job) return Fail(job.error());
  (*job)->Wait();
  if (const Result<size_t>& written = (*job)->outcome(); !written) return Fail(written.error());
  return {};
}

}  // namespace engine
