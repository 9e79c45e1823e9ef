/*
 * Turns a texture into a GL name for sampling, uploading Texture2D pixels on demand. Name picks
 * the path by dynamic type, and Upload compares the version stored at the last upload with the
 * texture's own, so an unchanged texture costs no GL call.
 */
#include "engine/render/gl/GpuTexture.h"

#include <algorithm>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/GpuTarget.h"

namespace engine {

GpuTexture::~GpuTexture() {
  if (name_ && GlContext::Exists()) glDeleteTextures(1, &name_);
}

unsigned GpuTexture::Name(Texture* texture) {
  if (!texture) return 0;
  if (auto* target = dynamic_cast<RenderTexture*>(texture)) return target->gpu().color;
  if (auto* t2d = dynamic_cast<Texture2D*>(texture)) return Upload(*t2d);
  return 0;
}

unsigned GpuTexture::Upload(Texture2D& t) {
  // Wrap, filter and mipmap settings are applied only during an upload, so changing them has no
  // effect until the version moves too.
  if (t.gpu_ && t.gpu_->uploaded_ == t.version_) return t.gpu_->name_;
  const Image& image = t.image;
  // The pixel count must match exactly, as the flip below reads whole rows by offset. Widening to
  // size_t before multiplying avoids int overflow.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return 0;
  if (!GlContext::Exists()) return 0;
  if (!t.gpu_) t.gpu_ = std::make_unique<GpuTexture>();
  GpuTexture& gpu = *t.gpu_;
  if (!gpu.name_) glGenTextures(1, &gpu.name_);
  glBindTexture(GL_TEXTURE_2D, gpu.name_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL's first row is the bottom one (v = 0): upload rows bottom first through a flipped copy.
  const size_t stride = static_cast<size_t>(image.width) * 4;
  std::vector<uint8_t> flipped(image.pixels.size());
  // With height 3, destination rows 0, 1 and 2 take source rows 2, 1 and 0.
  for (int y = 0; y < image.height; ++y)
    std::copy_n(image.pixels.data() + (image.height - 1 - y) * stride, stride, flipped.data() + y * stride);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  const GLint wrapMode = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
  const bool linear = t.filter == TextureFilter::Bilinear;
  if (t.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  // A mipmap filter is chosen only when the levels were generated; without them the texture would
  // be incomplete and not sample properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  t.mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                            : (linear ? GL_LINEAR : GL_NEAREST));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  // Recorded last: the early returns of 0 leave the version alone, so the next call tries again.
  gpu.uploaded_ = t.version_;
  return gpu.name_;
}

}  // namespace engine
