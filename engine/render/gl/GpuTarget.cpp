/*
 * Makes, reads back and releases an off-screen framebuffer. Create reports a half-made target as a
 * failure and leaves the cleanup to the destructor, which skips names still at zero. Both read
 * methods go through ReadPixelsBottomUp; ReadPixels then reverses the rows on the CPU. Create and
 * a completed read leave framebuffer 0 bound, not the one bound before.
 */
#include "engine/render/gl/GpuTarget.h"

#include <algorithm>

#include <GLES3/gl3.h>

#include "engine/render/gl/GlContext.h"

namespace engine {

Result<std::unique_ptr<GpuTarget>> GpuTarget::Create(int width, int height, bool depth) {
  // The constructor is private, which std::make_unique could not reach.
  std::unique_ptr<GpuTarget> t(new GpuTarget());
  t->width = width;
  t->height = height;
  // Drains errors left by earlier calls, so that the check below reports only those raised while
  // making this target.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &t->color);
  glBindTexture(GL_TEXTURE_2D, t->color);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &t->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->color, 0);
  if (depth) {
    glGenRenderbuffers(1, &t->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->depth);
  }
  // Status is asked while the new framebuffer is still bound, since the call examines the current
  // binding. The separate error check catches a failed storage allocation.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  const GLenum glError = glGetError();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE || glError != GL_NO_ERROR)  // the destructor releases what was made
    return Fail("RenderTexture: cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                " framebuffer (out of GPU memory?)");
  return t;
}

GpuTarget::~GpuTarget() {
  if (!GlContext::Exists()) return;
  if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
  if (color) glDeleteTextures(1, &color);
  if (depth) glDeleteRenderbuffers(1, &depth);
}

Result<void> GpuTarget::ReadPixelsBottomUp(Image& out) const {
  if (auto gl = GlContext::Acquire(); !gl) return Fail(gl.error());
  // Sizes the buffer first, because glReadPixels writes through a raw pointer and cannot grow it.
  // A later GL error therefore leaves `out` already resized.
  out.Resize(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The first error since the last ask: a draw's into this picture included.
  if (const GLenum glError = glGetError(); glError != GL_NO_ERROR)
    return Fail("RenderTexture: OpenGL error " + std::to_string(glError) +
                " while drawing or reading back the picture");
  return {};
}

Result<void> GpuTarget::ReadPixels(Image& out) const {
  if (auto read = ReadPixelsBottomUp(out); !read) return read;
  // GL returns the bottom row first; pictures keep the top row first.
  const size_t stride = static_cast<size_t>(width) * 4;
  // Swaps rows from both ends inwards: with height 5, rows 0 and 4, then 1 and 3, while row 2
  // stays. Heights 0 and 1 swap nothing.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(out.pixels.begin() + top * stride, out.pixels.begin() + (top + 1) * stride,
                     out.pixels.begin() + bottom * stride);
  return {};
}

}  // namespace engine
