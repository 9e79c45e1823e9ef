#pragma once
#include <memory>
#include <string>

#include "engine/render/Image.h"

namespace engine {

// The GPU objects of one render target: an RGBA8 colour texture, an optional 24-bit depth buffer
// and the framebuffer over them. Owned by its RenderTexture.
class GpuTarget {
 public:
  // Null with `error` filled when the framebuffer cannot be made (the context must exist).
  static std::unique_ptr<GpuTarget> Create(int width, int height, bool depth, std::string* error);
  ~GpuTarget();
  GpuTarget(const GpuTarget&) = delete;
  GpuTarget& operator=(const GpuTarget&) = delete;

  // The colour pixels, rows top first, into `out` (resized, capacity reused).
  bool ReadPixels(Image& out, std::string* error) const;
  // The same with the rows as GL keeps them, bottom first: no flip on the calling thread.
  bool ReadPixelsBottomUp(Image& out, std::string* error) const;

  int width = 0;
  int height = 0;
  unsigned framebuffer = 0;
  unsigned color = 0;
  unsigned depth = 0;

 private:
  GpuTarget() = default;
};

}  // namespace engine
