#include "engine/render/gl/DrawPass.h"

#include <cstdint>

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/ResolvedMaterial.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlState.h"
#include "engine/render/gl/GpuMesh.h"
#include "engine/render/gl/GpuTarget.h"
#include "engine/render/gl/GpuTexture.h"

namespace engine {

namespace {

// About 8,000 triangles: a mesh of an avatar's size or a few smaller ones.
constexpr int kFlushIndices = 24'000;

void Uniform(int location, const glm::vec4& v) {
  if (location >= 0) glUniform4fv(location, 1, glm::value_ptr(v));
}
void Uniform(int location, const glm::vec3& v) {
  if (location >= 0) glUniform3fv(location, 1, glm::value_ptr(v));
}
void Uniform(int location, float v) {
  if (location >= 0) glUniform1f(location, v);
}
void Uniform(int location, const glm::mat4& m) {
  if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(m));
}

// The GL names of a material's textures by unit, 0 where it has none.
struct MaterialTextures {
  unsigned name[GlProgram::UnitCount] = {};

  explicit MaterialTextures(const ResolvedMaterial& m) {
    name[GlProgram::MainTex] = GpuTexture::Name(m.mainTex);
    if (m.program == ShaderProgram::MToon) {
      name[GlProgram::ShadeTex] = GpuTexture::Name(m.shadeTex);
      name[GlProgram::SphereAdd] = GpuTexture::Name(m.sphereAdd);
      name[GlProgram::RimTex] = GpuTexture::Name(m.rimTex);
      name[GlProgram::OutlineWidthTex] = GpuTexture::Name(m.outlineWidthTex);
    }
    name[GlProgram::EmissionMap] = GpuTexture::Name(m.emissionMap);
  }

  uint32_t Present() const {
    uint32_t bits = 0;
    for (int u = 0; u < GlProgram::UnitCount; ++u)
      if (name[u]) bits |= 1u << u;
    return bits;
  }

  // Binds the textures there are. The program variant of Present() does not sample the others.
  void Bind() const {
    for (int u = 0; u < GlProgram::UnitCount; ++u)
      if (name[u]) {
        glActiveTexture(GL_TEXTURE0 + u);
        glBindTexture(GL_TEXTURE_2D, name[u]);
      }
  }
};

ProgramKey KeyFor(const ResolvedMaterial& m, const MaterialTextures& textures, int outline) {
  ProgramKey k;
  k.program = m.program;
  k.alphaTest = m.alphaTest;
  k.keepAlpha = m.alphaBlend || m.premultiply || m.program == ShaderProgram::UnlitTransparent;
  k.premultiply = m.premultiply;
  k.discard = m.discard;
  k.vertexColor = m.vertexColor;
  k.outline = outline;
  k.outlineMixed = outline != 0 && m.outlineColorMixed;
  k.textures = textures.Present();
  return k;
}

void DrawItemPass(const DrawItem& item, const FrameConstants& f, int outline) {
  const ResolvedMaterial& m = *item.material;
  const MaterialTextures textures(m);
  const GlProgram* p = GlProgram::Get(KeyFor(m, textures, outline));
  if (!p) return;
  const GpuDraw::Range& range = item.geometry->subMeshes[item.subMesh];
  if (range.count == 0) return;
  glUseProgram(p->id);
  Uniform(p->model, item.model);
  Uniform(p->viewProj, f.viewProj);
  Uniform(p->view, f.view);
  Uniform(p->proj, f.proj);
  if (p->normalMatrix >= 0) {
    const glm::mat3 normal = glm::inverseTranspose(glm::mat3(item.model));
    glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
  }
  Uniform(p->cameraPos, f.cameraPos);
  if (p->viewport >= 0) glUniform2f(p->viewport, f.viewport.x, f.viewport.y);
  Uniform(p->lightDir, f.lightDir);
  Uniform(p->lightColor, f.lightColor);
  Uniform(p->ambient, f.ambient);
  Uniform(p->color, m.color);
  Uniform(p->shadeColor, m.shadeColor);
  Uniform(p->rimColor, m.rimColor);
  Uniform(p->emission, m.emissionColor);
  Uniform(p->outlineColor, m.outlineColor);
  Uniform(p->mainST, m.mainST);
  Uniform(p->cutoff, m.cutoff);
  Uniform(p->shadeShift, m.shadeShift);
  Uniform(p->shadeToony, m.shadeToony);
  Uniform(p->lightAttenuation, m.lightColorAttenuation);
  Uniform(p->rimMix, m.rimLightingMix);
  Uniform(p->rimPower, m.rimFresnelPower);
  Uniform(p->rimLift, m.rimLift);
  Uniform(p->outlineWidth, m.outlineWidth);
  Uniform(p->outlineMaxDistance, m.outlineScaledMaxDistance);
  Uniform(p->outlineMix, m.outlineLightingMix);
  textures.Bind();

  if (m.program == ShaderProgram::UnlitTransparent) {
    gl_state::SetBlend(5, 10);
    glDepthMask(GL_FALSE);
  } else {
    gl_state::SetBlend(m.srcBlend, m.dstBlend);
    glDepthMask(m.zWrite ? GL_TRUE : GL_FALSE);
  }
  gl_state::SetCull(outline ? m.outlineCull : m.cull);
  glBindVertexArray(item.geometry->vao);
  glDrawElements(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<uintptr_t>(range.first) * sizeof(uint32_t)));
}

}  // namespace

void DrawPass(const std::vector<DrawItem>& items, const FrameConstants& frame, const ClearMode& clear,
              GpuTarget& target) {
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glViewport(0, 0, target.width, target.height);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (clear.color) {
    glClearColor(clear.background.r, clear.background.g, clear.background.b, clear.background.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (clear.depth) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glVertexAttrib4f(3, 1, 1, 1, 1);  // the vertex colour of meshes without colours
  int queued = 0;                   // indices drawn since the last flush
  for (const DrawItem& item : items) {
    DrawItemPass(item, frame, 0);
    const ResolvedMaterial& m = *item.material;
    if (m.program == ShaderProgram::MToon && m.outline != OutlineWidthMode::None && m.outlineWidth > 0)
      DrawItemPass(item, frame, m.outline == OutlineWidthMode::World ? 1 : 2);
    // Long passes go to the rasteriser in parts, so that it starts on the first meshes while the
    // vertices of the next are processed (on the driver's command thread, beside the frame
    // thread). The pixels are the same: each part is drawn in order over the last.
    queued += item.geometry->subMeshes[item.subMesh].count;
    if (queued >= kFlushIndices) {
      glFlush();
      queued = 0;
    }
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL errors are not asked for here: with the driver's command thread (GlContext) that would wait
  // for the driver to work through every draw above. GL keeps the first error until it is asked,
  // and the read-back of the picture asks (GpuTarget::ReadPixelsBottomUp).
}

}  // namespace engine
