#pragma once
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"

namespace engine {

class GpuTarget;

// An off-screen render target: 8-bit RGBA colour texture plus an optional 24-bit depth buffer,
// owned as one framebuffer by the render backend. Cameras render into it; it can be read back into an Image,
// sampled by materials (as a texture) and used by image effects.
class RenderTexture : public Texture {
 public:
  const char* kind() const override { return "RenderTexture"; }

  // Width and height must each be 1..Settings::Current().captureMaxSize (and within the GPU's
  // texture limit); anything else is refused with a failure, as is a missing GL context.
  static Result<std::shared_ptr<RenderTexture>> Create(int width, int height, bool depth = true);
  // Checks a requested size without making anything.
  static Result<void> ValidSize(int width, int height);

  // Temporaries for image effects: reuse a released target of the same size and kind when one is
  // free. Release hands it back to the pool (it must not be used afterwards).
  static Result<std::shared_ptr<RenderTexture>> GetTemporary(int width, int height, bool depth);
  static void ReleaseTemporary(std::shared_ptr<RenderTexture> target);
  // Drops every pooled temporary (tests, memory pressure).
  static void ClearTemporaryPool();

  ~RenderTexture() override;
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  int width() const override { return width_; }
  int height() const override { return height_; }
  bool hasDepth() const;

  // Copies the pixels into `out` (resized as needed, capacity reused), rows top first.
  Result<void> ReadPixels(Image& out) const;
  // The same, rows bottom first (as GL keeps them; whoever uses the picture turns it).
  Result<void> ReadPixelsBottomUp(Image& out) const;

  // Backend: the GPU objects (always present once made).
  GpuTarget& gpu() const { return *gpu_; }

 private:
  RenderTexture() = default;
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<GpuTarget> gpu_;
};

}  // namespace engine
