#include "engine/render/WebpFilm.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"

namespace engine {

std::unique_ptr<WebpFilm> WebpFilm::Start(int width, int height, int every, float frameTime, std::string* error) {
  if (!RenderTexture::ValidSize(width, height, error)) return nullptr;
  auto target = RenderTexture::Create(width, height, error);
  if (!target) return nullptr;
  std::unique_ptr<WebpFilm> film(new WebpFilm(width, height));
  film->target_ = std::move(target);
  film->every_ = std::clamp(every, 1, 600);
  film->frameTime_ = frameTime;
  return film;
}

bool WebpFilm::Capture(Scene& scene, std::string* error) {
  if (calls_++ % every_ != 0) return true;
  Camera* camera = Camera::Main(scene);
  if (!camera) {
    if (error) *error = "no active camera in the scene";
    return false;
  }
  auto previous = camera->targetTexture;
  camera->targetTexture = target_;
  bool ok = camera->Render(*target_, error) && target_->ReadPixels(image_, error);
  camera->targetTexture = previous;
  const int ms = static_cast<int>(std::lround(kept_ * every_ * frameTime_ * 1000.0));
  ok = ok && animation_.AddFrame(image_, ms, error);
  if (ok) ++kept_;
  return ok;
}

bool WebpFilm::Finish(const std::string& path, std::string* error) {
  if (kept_ == 0) {
    if (error) *error = "no frames were filmed";
    return false;
  }
  return animation_.Write(path, static_cast<int>(std::lround(kept_ * every_ * frameTime_ * 1000.0)), error);
}

}  // namespace engine
