/*
 * Translates plain numbers and Texture pointers into GL state for the draw that follows. The
 * setters write to the current context and restore nothing, while the fallback textures and the
 * empty vertex array are made on first use and then shared.
 */
#include "engine/render/gl/GlState.h"

#include <GLES3/gl3.h>

#include "engine/render/gl/GpuTexture.h"

namespace engine::gl_state {

namespace {

GLenum Factor(int f) {
  static const GLenum factors[] = {GL_ZERO,
                                   GL_ONE,
                                   GL_DST_COLOR,
                                   GL_SRC_COLOR,
                                   GL_ONE_MINUS_DST_COLOR,
                                   GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_COLOR,
                                   GL_DST_ALPHA,
                                   GL_ONE_MINUS_DST_ALPHA,
                                   GL_SRC_ALPHA_SATURATE,
                                   GL_ONE_MINUS_SRC_ALPHA};
  // A number outside the table falls back to GL_ONE instead of reading past its end.
  return f >= 0 && f <= 10 ? factors[f] : GL_ONE;
}

GLuint Solid(unsigned char value) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  const unsigned char pixel[4] = {value, value, value, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return t;
}

}  // namespace

void SetBlend(int source, int destination) {
  // Factors one and zero just replace the destination, so the picture is the same without
  // blending.
  if (source == 1 && destination == 0) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  glBlendFunc(Factor(source), Factor(destination));
}

void SetCull(int mode) {
  if (mode == 0) {
    glDisable(GL_CULL_FACE);
    return;
  }
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  // Modes other than 0 and 1 cull back faces.
  glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
}

void BindTexture(int unit, Texture* texture, bool blackWhenMissing) {
  static GLuint white = Solid(255);
  static GLuint black = Solid(0);
  // The name is settled before the unit is selected, because Solid binds its new texture to
  // whichever unit is active at the time.
  GLuint name = GpuTexture::Name(texture);
  if (!name) name = blackWhenMissing ? black : white;
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, name);
}

unsigned EmptyVertexArray() {
  static GLuint vao = [] {
    GLuint v = 0;
    glGenVertexArrays(1, &v);
    return v;
  }();
  return vao;
}

}  // namespace engine::gl_state
