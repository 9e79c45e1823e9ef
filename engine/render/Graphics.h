#pragma once
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"

namespace engine {

// Full-picture drawing for image effects.
class Graphics {
 public:
  // Copies `source` into `destination` (scaled to its size).
  static bool Blit(RenderTexture& source, RenderTexture& destination);
  // Draws `source` into `destination` through `material`'s program and `pass` ("_MainTex" is the
  // source). Passes of "Hidden/Bloom": 0 bright-pass downsample, 1 blur downsample, 2 blur
  // upsample added onto the destination, 3 combine with "_SourceTex" (bloom x "_Bloom").
  // "Hidden/CircleOut": the colour "_Color" outside a centred circle of radius "_Radius" (1 touches
  // the nearer edges). A material of any other shader is drawn as a plain copy.
  static bool Blit(RenderTexture& source, RenderTexture& destination, const Material& material, int pass = 0);
};

}  // namespace engine
