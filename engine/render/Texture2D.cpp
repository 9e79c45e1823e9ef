/*
 * Makes textures in memory, either from PNG bytes or filled with one colour. A decoding error is
 * passed on to the caller and no texture is made.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <vector>

#include "engine/render/Png.h"
#include "engine/render/gl/GpuTexture.h"

namespace engine {

Result<std::shared_ptr<Texture2D>> Texture2D::FromPng(const uint8_t* data, size_t size) {
  auto decoded = DecodePng(data, size);
  if (!decoded) return Fail(decoded.error());
  auto t = std::make_shared<Texture2D>();
  t->image = std::move(*decoded);
  return t;
}

std::shared_ptr<Texture2D> Texture2D::Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  auto t = std::make_shared<Texture2D>();
  t->image.Resize(width, height);
  // Each pixel takes four bytes, so a 2 x 2 texture starts its pixels at 0, 4, 8 and 12.
  for (size_t i = 0; i < t->image.pixels.size(); i += 4) {
    t->image.pixels[i] = r;
    t->image.pixels[i + 1] = g;
    t->image.pixels[i + 2] = b;
    t->image.pixels[i + 3] = a;
  }
  return t;
}

Texture2D::Texture2D() = default;
Texture2D::~Texture2D() = default;  // here, where GpuTexture is complete

}  // namespace engine
