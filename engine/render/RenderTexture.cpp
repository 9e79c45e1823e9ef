#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/core/Settings.h"
#include "engine/render/GlContext.h"

namespace engine {

namespace {

struct PoolEntry {
  std::shared_ptr<RenderTexture> target;
  bool inUse;
};

std::vector<PoolEntry>& Pool() {
  static std::vector<PoolEntry> pool;
  return pool;
}

}  // namespace

bool RenderTexture::ValidSize(int width, int height, std::string* error) {
  const int limit = Settings::Current().captureMaxSize;
  if (width < 1 || height < 1 || width > limit || height > limit) {
    if (error)
      *error = "RenderTexture: size " + std::to_string(width) + "x" + std::to_string(height) +
               " refused (width and height must be 1.." + std::to_string(limit) + ")";
    return false;
  }
  return true;
}

std::shared_ptr<RenderTexture> RenderTexture::Create(int width, int height, std::string* error, bool depth) {
  if (!ValidSize(width, height, error)) return nullptr;
  GlContext* gl = GlContext::Acquire(error);
  if (!gl) return nullptr;
  if (width > gl->maxTextureSize() || height > gl->maxTextureSize()) {
    if (error)
      *error = "RenderTexture: size " + std::to_string(width) + "x" + std::to_string(height) +
               " exceeds the GPU's texture limit " + std::to_string(gl->maxTextureSize());
    return nullptr;
  }
  std::shared_ptr<RenderTexture> t(new RenderTexture());
  t->width_ = width;
  t->height_ = height;
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &t->color_);
  glBindTexture(GL_TEXTURE_2D, t->color_);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &t->framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->color_, 0);
  if (depth) {
    glGenRenderbuffers(1, &t->depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, t->depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->depth_);
  }
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  const GLenum glError = glGetError();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE || glError != GL_NO_ERROR) {
    if (error)
      *error = "RenderTexture: cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
               " framebuffer (out of GPU memory?)";
    return nullptr;  // the destructor releases what was made
  }
  return t;
}

RenderTexture::~RenderTexture() {
  if (!GlContext::Exists()) return;
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (color_) glDeleteTextures(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
}

bool RenderTexture::ReadPixels(Image& out, std::string* error) const {
  if (!GlContext::Acquire(error)) return false;
  out.Resize(width_, height_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (glGetError() != GL_NO_ERROR) {
    if (error) *error = "RenderTexture: read-back failed";
    return false;
  }
  // GL returns the bottom row first; pictures keep the top row first.
  const size_t stride = static_cast<size_t>(width_) * 4;
  for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(out.pixels.begin() + top * stride, out.pixels.begin() + (top + 1) * stride,
                     out.pixels.begin() + bottom * stride);
  return true;
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, bool depth, std::string* error) {
  for (PoolEntry& e : Pool())
    if (!e.inUse && e.target->width_ == width && e.target->height_ == height && e.target->hasDepth() == depth) {
      e.inUse = true;
      return e.target;
    }
  auto t = Create(width, height, error, depth);
  if (t) Pool().push_back({t, true});
  return t;
}

void RenderTexture::ReleaseTemporary(std::shared_ptr<RenderTexture> target) {
  for (PoolEntry& e : Pool())
    if (e.target == target) e.inUse = false;
}

void RenderTexture::ClearTemporaryPool() {
  auto& pool = Pool();
  pool.erase(std::remove_if(pool.begin(), pool.end(), [](const PoolEntry& e) { return !e.inUse; }), pool.end());
}

}  // namespace engine
