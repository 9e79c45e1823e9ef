#pragma once
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/WebpAnimation.h"

namespace engine {

class Scene;

// An animated WebP filmed while a script goes on: Capture draws the main camera into the next
// frame (every `every`-th call, each kept frame shown for `every` x frameTime seconds), Finish
// writes the file. Unlike #record's fixed run of frames, commands can run between captures.
class WebpFilm {
 public:
  // A failure for a refused size or a render target that cannot be made.
  static Result<std::unique_ptr<WebpFilm>> Start(int width, int height, int every, float frameTime);
  // A failure when the picture could not be drawn or added; later captures still try.
  Result<void> Capture(Scene& scene);
  Result<void> Finish(const std::string& path);
  int frames() const { return kept_; }

 private:
  WebpFilm(int width, int height) : animation_(width, height) {}
  WebpAnimation animation_;
  std::shared_ptr<RenderTexture> target_;
  Image image_;
  int every_ = 1;
  float frameTime_ = 1.0f / 60.0f;
  int calls_ = 0;
  int kept_ = 0;
};

}  // namespace engine
