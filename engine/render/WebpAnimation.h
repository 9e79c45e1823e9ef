#pragma once
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/render/Image.h"

namespace engine {

// An animated WebP written frame by frame through libwebp's animation encoder (lossy frames,
// looping forever), so that a motion can be watched in any browser. Frames must all have the
// size given at creation.
class WebpAnimation {
 public:
  WebpAnimation(int width, int height, float quality = 80);
  ~WebpAnimation();
  WebpAnimation(const WebpAnimation&) = delete;
  WebpAnimation& operator=(const WebpAnimation&) = delete;

  // A failure when the encoder could not start or the frame does not fit.
  Result<void> AddFrame(const Image& frame, int timestampMs);
  // Ends the animation at `endMs` and writes the file (replacing any there).
  Result<void> Write(const std::string& path, int endMs);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace engine
