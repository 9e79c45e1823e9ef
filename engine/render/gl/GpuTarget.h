#pragma once
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/render/Image.h"

namespace engine {

// The GPU objects of one render target: an RGBA8 colour texture, an optional 24-bit depth buffer
// and the framebuffer over them. Owned by its RenderTexture.
class GpuTarget {
 public:
  // A failure when the framebuffer cannot be made (the context must exist).
  static Result<std::unique_ptr<GpuTarget>> Create(int width, int height, bool depth);
  ~GpuTarget();
  GpuTarget(const GpuTarget&) = delete;
  GpuTarget& operator=(const GpuTarget&) = delete;

  // The colour pixels, rows top first, into `out` (resized, capacity reused).
  Result<void> ReadPixels(Image& out) const;
  // The same with the rows as GL keeps them, bottom first: no flip on the calling thread.
  Result<void> ReadPixelsBottomUp(Image& out) const;

  int width = 0;
  int height = 0;
  unsigned framebuffer = 0;
  unsigned color = 0;
  unsigned depth = 0;

 private:
  GpuTarget() = default;
};

}  // namespace engine
