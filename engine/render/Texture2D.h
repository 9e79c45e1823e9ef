#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"

namespace engine {

class GpuTexture;

enum class TextureWrap { Repeat, Clamp };
enum class TextureFilter { Point, Bilinear };

// An 8-bit RGBA texture. Pixels live in memory (rows top first); the GPU copy is made on first use
// and refreshed after Apply(). Sampled with UV (0, 0) at the bottom-left of the picture.
class Texture2D : public Texture {
 public:
  const char* kind() const override { return "Texture2D"; }
  Texture2D();
  ~Texture2D() override;

  // Decodes PNG bytes (outside data: a bad file is an error, never a crash).
  static Result<std::shared_ptr<Texture2D>> FromPng(const uint8_t* data, size_t size);
  // A texture of one colour (8-bit RGBA components).
  static std::shared_ptr<Texture2D> Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

  int width() const override { return image.width; }
  int height() const override { return image.height; }

  Image image;
  TextureWrap wrap = TextureWrap::Repeat;
  TextureFilter filter = TextureFilter::Bilinear;
  bool mipmaps = true;

  // Marks the pixels changed: the GPU copy is refreshed before the next draw.
  void Apply() { ++version_; }

 private:
  friend class GpuTexture;  // the renderer's GPU copy lives in gpu_

  uint64_t version_ = 1;
  std::unique_ptr<GpuTexture> gpu_;
};

}  // namespace engine
