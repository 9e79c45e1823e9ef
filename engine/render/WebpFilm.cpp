/*
 * Films a scene's main camera into an offscreen target and passes the pixels read back to the WebP
 * encoder. Start prepares the target, Capture adds frames, and Finish needs at least one kept
 * frame.
 */
#include "engine/render/WebpFilm.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"

namespace engine {

Result<std::unique_ptr<WebpFilm>> WebpFilm::Start(int width, int height, int every, float frameTime) {
  if (auto valid = RenderTexture::ValidSize(width, height); !valid) return Fail(valid.error());
  auto target = RenderTexture::Create(width, height);
  if (!target) return Fail(target.error());
  std::unique_ptr<WebpFilm> film(new WebpFilm(width, height));
  film->target_ = std::move(*target);
  film->every_ = std::clamp(every, 1, 600);
  film->frameTime_ = frameTime;
  return film;
}

Result<void> WebpFilm::Capture(Scene& scene) {
  // With every_ = 3, calls 0, 3 and 6 draw. A failed capture still uses up its turn.
  if (calls_++ % every_ != 0) return {};
  Camera* camera = Camera::Main(scene);
  if (!camera) return Fail("no active camera in the scene");
  auto previous = camera->targetTexture;
  camera->targetTexture = target_;
  Result<void> drawn = camera->Render(*target_);
  if (drawn) drawn = target_->ReadPixels(image_);
  // The camera gets its own target back even when drawing failed.
  camera->targetTexture = previous;
  if (!drawn) return drawn;
  // Counting kept frames leaves no gap after a failure, and rounding errors do not add up.
  const int ms = static_cast<int>(std::lround(kept_ * every_ * frameTime_ * 1000.0));
  if (auto added = animation_.AddFrame(image_, ms); !added) return added;
  ++kept_;
  return {};
}

Result<void> WebpFilm::Finish(const std::string& path) {
  if (kept_ == 0) return Fail("no frames were filmed");
  return animation_.Write(path, static_cast<int>(std::lround(kept_ * every_ * frameTime_ * 1000.0)));
}

}  // namespace engine
