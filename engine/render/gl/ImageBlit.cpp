/*
 * Draws one picture into another with fixed GL state: it selects a program, binds the destination,
 * sets the uniforms and textures, draws three vertices, then resets depth, blending and the
 * framebuffer.
 */
#include "engine/render/gl/ImageBlit.h"

#include <algorithm>

#include <GLES3/gl3.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/RenderTexture.h"
#include "engine/render/ResolvedMaterial.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlState.h"
#include "engine/render/gl/GpuTarget.h"

namespace engine {

// `source` and `destination` must be different textures, since GL leaves sampling from the texture
// being drawn into undefined.
bool ImageBlit(RenderTexture& source, RenderTexture& destination, const ResolvedMaterial* m, int pass) {
  if (!GlContext::Acquire()) return false;
  ProgramKey key;
  key.program = ShaderProgram::ImageCopy;
  if (m && (m->program == ShaderProgram::ImageBloom || m->program == ShaderProgram::ImageCircleOut)) {
    key.program = m->program;
    // Out-of-range bloom passes are clamped, so 7 becomes 3 and -1 becomes 0; the other program
    // has a single variant, 0.
    key.pass = m->program == ShaderProgram::ImageBloom ? std::clamp(pass, 0, 3) : 0;
  }
  const GlProgram* p = GlProgram::Get(key);
  if (!p) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, destination.gpu().framebuffer);
  glViewport(0, 0, destination.width(), destination.height());
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  gl_state::SetCull(0);
  // Bloom's upsampling pass adds onto what the destination holds.
  if (key.program == ShaderProgram::ImageBloom && key.pass == 2) gl_state::SetBlend(1, 1);
  else gl_state::SetBlend(1, 0);
  glUseProgram(p->id);
  // A negative location means the program has no such uniform. The value is one source texel in UV
  // units, 1/256 across a 256-pixel width.
  if (p->texelSize >= 0) glUniform2f(p->texelSize, 1.0f / source.width(), 1.0f / source.height());
  if (p->viewport >= 0)
    glUniform2f(p->viewport, static_cast<float>(destination.width()), static_cast<float>(destination.height()));
  if (m) {
    if (p->color >= 0) glUniform4fv(p->color, 1, glm::value_ptr(m->color));
    if (p->bloom >= 0) glUniform1f(p->bloom, m->bloom);
    if (p->threshold >= 0) glUniform1f(p->threshold, m->threshold);
    if (p->softKnee >= 0) glUniform1f(p->softKnee, m->softKnee);
    if (p->radius >= 0) glUniform1f(p->radius, m->radius);
    gl_state::BindTexture(GlProgram::SourceTex, m->sourceTex, true);
  }
  gl_state::BindTexture(GlProgram::MainTex, &source);
  glBindVertexArray(gl_state::EmptyVertexArray());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  // Sets fixed values instead of restoring the caller's. The viewport, program and cull setting
  // stay as this draw left them.
  gl_state::SetBlend(1, 0);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // An error still pending from before this call also makes the result false.
  return glGetError() == GL_NO_ERROR;
}

}  // namespace engine
