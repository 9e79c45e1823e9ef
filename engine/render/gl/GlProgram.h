#pragma once
#include <cstdint>
#include <string>

#include "engine/render/Shader.h"

namespace engine {

// Which variant of a built-in GPU program to draw with: the program, the keyword-driven features
// and the pass. Each distinct key is compiled once and kept.
struct ProgramKey {
  ShaderProgram program = ShaderProgram::Standard;
  bool alphaTest = false;
  bool keepAlpha = false;    // alpha-blended: the fragment keeps its alpha
  bool premultiply = false;  // colour multiplied by alpha
  bool discard = false;      // cut-away by main-texture alpha
  int outline = 0;           // MToon outline pass: 0 none, 1 world width, 2 screen width
  bool outlineMixed = false;
  int pass = 0;              // image effects
  bool vertexColor = false;  // the mesh's vertex colours tint the material colour
  uint32_t textures = 0;     // scene programs: a bit per texture unit (GlProgram::Unit) with a texture

  bool HasTexture(int unit) const { return (textures >> unit & 1) != 0; }
  uint32_t Pack() const {
    return static_cast<uint32_t>(program) | alphaTest << 4 | keepAlpha << 5 | premultiply << 6 | discard << 7 |
           outline << 8 | outlineMixed << 10 | pass << 11 | vertexColor << 15 | textures << 16;
  }
};

// A linked GLSL ES 3.00 program and its uniform locations (-1 for those it does not use).
struct GlProgram {
  unsigned id = 0;
  int model = -1, viewProj = -1, view = -1, proj = -1, normalMatrix = -1, cameraPos = -1, viewport = -1;
  int lightDir = -1, lightColor = -1, ambient = -1;
  int color = -1, shadeColor = -1, rimColor = -1, emission = -1, outlineColor = -1, mainST = -1;
  int cutoff = -1, shadeShift = -1, shadeToony = -1, lightAttenuation = -1, rimMix = -1, rimPower = -1, rimLift = -1;
  int outlineWidth = -1, outlineMaxDistance = -1, outlineMix = -1;
  int bloom = -1, threshold = -1, softKnee = -1, radius = -1, texelSize = -1;

  // Texture units.
  enum Unit { MainTex = 0, ShadeTex, EmissionMap, SphereAdd, RimTex, OutlineWidthTex, SourceTex, UnitCount };

  // The compiled variant; null when it does not compile (logged once per key, with the compiler's
  // log), so a draw loop can skip it without building a message per call.
  static const GlProgram* Get(const ProgramKey& key);
};

}  // namespace engine
