#pragma once
#include "engine/core/Asset.h"

namespace engine {

// Anything a material can sample: a Texture2D or a RenderTexture.
class Texture : public Asset {
 public:
  virtual int width() const = 0;
  virtual int height() const = 0;
};

}  // namespace engine
