#pragma once
#include "engine/core/Asset.h"

namespace engine {

// Anything a material can sample: a Texture2D or a RenderTexture.
class Texture : public Asset {
 public:
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Backend: the GL texture name, ready to sample (uploads first where needed); 0 when there is
  // nothing to sample.
  virtual unsigned GlTexture() = 0;
};

}  // namespace engine
