#include "engine/render/Texture2D.h"

#include <algorithm>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/render/GlContext.h"
#include "engine/render/Png.h"

namespace engine {

std::shared_ptr<Texture2D> Texture2D::FromPng(const uint8_t* data, size_t size, std::string* error) {
  auto t = std::make_shared<Texture2D>();
  if (!DecodePng(data, size, t->image, error)) return nullptr;
  return t;
}

std::shared_ptr<Texture2D> Texture2D::Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  auto t = std::make_shared<Texture2D>();
  t->image.Resize(width, height);
  for (size_t i = 0; i < t->image.pixels.size(); i += 4) {
    t->image.pixels[i] = r;
    t->image.pixels[i + 1] = g;
    t->image.pixels[i + 2] = b;
    t->image.pixels[i + 3] = a;
  }
  return t;
}

Texture2D::~Texture2D() {
  if (texture_ && GlContext::Exists()) glDeleteTextures(1, &texture_);
}

unsigned Texture2D::GlTexture() {
  if (uploaded_ == version_) return texture_;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return 0;
  if (!GlContext::Exists()) return 0;
  if (!texture_) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL's first row is the bottom one (v = 0): upload rows bottom first through a flipped copy.
  const size_t stride = static_cast<size_t>(image.width) * 4;
  std::vector<uint8_t> flipped(image.pixels.size());
  for (int y = 0; y < image.height; ++y)
    std::copy_n(image.pixels.data() + (image.height - 1 - y) * stride, stride, flipped.data() + y * stride);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  const GLint wrapMode = wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
  const bool linear = filter == TextureFilter::Bilinear;
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : (linear ? GL_LINEAR : GL_NEAREST));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  uploaded_ = version_;
  return texture_;
}

}  // namespace engine
