#pragma once
#include "engine/core/Component.h"

namespace engine {

class RenderTexture;

// The camera's image post-processing hook. Every active, enabled ImageEffect on a camera's game
// object runs after the camera has drawn, in component order: each reads `source` and writes the
// whole of `destination` (typically with Graphics::Blit). An effect that writes nothing leaves
// `destination` undefined, so "no effect" is a Blit(source, destination).
class ImageEffect : public Behaviour {
 public:
  virtual void OnRenderImage(RenderTexture& source, RenderTexture& destination) = 0;
};

}  // namespace engine
