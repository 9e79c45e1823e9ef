#pragma once
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/render/Image.h"

namespace engine {

class GpuFence;
class RenderTexture;

// The pixels of a picture just drawn into a render target, read back once the draw has finished,
// so that the frame thread need not wait for the rasteriser: Start right after the draw, Read on a
// later frame once Ready (Read before that waits). It keeps the target alive; nothing may draw into
// the target again before Read. The frame (GL) thread only.
class PendingReadBack {
 public:
  static std::unique_ptr<PendingReadBack> Start(std::shared_ptr<RenderTexture> target);
  ~PendingReadBack();
  PendingReadBack(const PendingReadBack&) = delete;
  PendingReadBack& operator=(const PendingReadBack&) = delete;

  // The draw has finished: Read will not wait. Never blocks.
  bool Ready() const;
  // The pixels into `out` (capacity reused), rows bottom first as RenderTexture::ReadPixelsBottomUp:
  // the picture is turned where it is encoded, off the frame thread.
  Result<void> Read(Image& out);

 private:
  PendingReadBack() = default;
  std::shared_ptr<RenderTexture> target_;
  std::unique_ptr<GpuFence> fence_;  // null when GL gave none: Read then waits
};

}  // namespace engine
