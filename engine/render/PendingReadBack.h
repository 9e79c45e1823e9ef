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
//
// Start only flushes the draw. The fence that tells when it has finished goes in at the first
// Ready: on a driver that takes GL calls on a thread of its own, a fence waits for that thread to
// work through the draw calls, which it has done by a later frame.
class PendingReadBack {
 public:
  static std::unique_ptr<PendingReadBack> Start(std::shared_ptr<RenderTexture> target);
  ~PendingReadBack();
  PendingReadBack(const PendingReadBack&) = delete;
  PendingReadBack& operator=(const PendingReadBack&) = delete;

  // The draw has finished: Read will not wait. Never waits for the rasteriser; the first call
  // inserts the fence (see above).
  bool Ready();
  // The pixels into `out` (capacity reused), rows bottom first as RenderTexture::ReadPixelsBottomUp:
  // the picture is turned where it is encoded, off the frame thread.
  Result<void> Read(Image& out);

 private:
  PendingReadBack() = default;
  std::shared_ptr<RenderTexture> target_;
  bool fenced_ = false;              // the fence was asked for
  std::unique_ptr<GpuFence> fence_;  // null before, or when GL gave none: Read then waits
};

}  // namespace engine
