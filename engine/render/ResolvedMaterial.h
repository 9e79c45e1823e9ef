#pragma once
#include <glm/vec4.hpp>

#include "engine/render/Shader.h"

namespace engine {

class Texture;

enum class OutlineWidthMode { None, World, Screen };

// A material's values as the GPU programs use them, read once per material change (no name lookups
// while drawing). Texture pointers stay valid while the material holds its textures.
struct ResolvedMaterial {
  ShaderProgram program = ShaderProgram::Standard;
  bool supported = true;
  int renderQueue = 2000;

  // Keywords.
  bool alphaTest = false;      // _ALPHATEST_ON
  bool alphaBlend = false;     // _ALPHABLEND_ON
  bool premultiply = false;    // _ALPHAPREMULTIPLY_ON
  bool vertexColor = false;    // _VERTEXCOLOR_ON: the mesh's vertex colours tint the colour
  OutlineWidthMode outline = OutlineWidthMode::None;  // MTOON_OUTLINE_WIDTH_WORLD / _SCREEN
  bool outlineColorMixed = false;                      // MTOON_OUTLINE_COLOR_MIXED
  bool discard = false;                                // "_Discard" cut-away on

  // Render state.
  int srcBlend = 1, dstBlend = 0;
  bool zWrite = true;
  int cull = 2;         // 0 none, 1 front, 2 back
  int outlineCull = 1;  // MToon outline pass

  // Colours (linear RGBA as given) and values.
  glm::vec4 color{1};  // "_Color" times every tint colour
  glm::vec4 shadeColor{0.97f, 0.81f, 0.86f, 1};
  glm::vec4 rimColor{0, 0, 0, 1};
  glm::vec4 emissionColor{0, 0, 0, 1};
  glm::vec4 outlineColor{0, 0, 0, 1};
  float cutoff = 0.5f;
  float shadeShift = 0, shadeToony = 0.9f;
  float lightColorAttenuation = 0, indirectLightIntensity = 0.1f;
  float rimLightingMix = 0, rimFresnelPower = 1, rimLift = 0;
  float outlineWidth = 0.5f, outlineScaledMaxDistance = 1, outlineLightingMix = 1;
  // Image effects.
  float bloom = 1, threshold = 0.8f, softKnee = 0.5f, radius = 1;

  // Textures (null: white) and the main texture's UV scale (xy) and offset (zw).
  Texture* mainTex = nullptr;
  Texture* shadeTex = nullptr;
  Texture* emissionMap = nullptr;
  Texture* sphereAdd = nullptr;
  Texture* rimTex = nullptr;
  Texture* outlineWidthTex = nullptr;
  Texture* sourceTex = nullptr;
  glm::vec4 mainST{1, 1, 0, 0};
};

}  // namespace engine
