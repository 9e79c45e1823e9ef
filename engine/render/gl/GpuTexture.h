#pragma once
#include <cstdint>

namespace engine {

class Texture;
class Texture2D;

// The GPU copy of a Texture2D, kept in the texture and refreshed when its pixels changed (Apply).
class GpuTexture {
 public:
  ~GpuTexture();
  // The GL texture name to sample `texture` with (a Texture2D is uploaded first when needed, a
  // RenderTexture gives its colour texture); 0 when there is nothing to sample or no context.
  static unsigned Name(Texture* texture);

 private:
  static unsigned Upload(Texture2D& texture);

  unsigned name_ = 0;
  uint64_t uploaded_ = 0;
};

}  // namespace engine
