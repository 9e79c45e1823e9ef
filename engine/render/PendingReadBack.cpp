/*
 * Start keeps the target and flushes the draw, Ready polls a fence, and Read waits on that fence,
 * if any, before fetching the pixels.
 */
#include "engine/render/PendingReadBack.h"

#include "engine/render/RenderTexture.h"
#include "engine/render/gl/GpuFence.h"

namespace engine {

std::unique_ptr<PendingReadBack> PendingReadBack::Start(std::shared_ptr<RenderTexture> target) {
  std::unique_ptr<PendingReadBack> pending(new PendingReadBack());
  pending->target_ = std::move(target);
  GpuFence::Flush();
  return pending;
}

PendingReadBack::~PendingReadBack() = default;

bool PendingReadBack::Ready() {
  // Insertion is tried once; if it gives no fence, Ready answers true.
  if (!fenced_) {
    fenced_ = true;
    fence_ = GpuFence::Insert();
  }
  return !fence_ || fence_->Passed();
}

Result<void> PendingReadBack::Read(Image& out) {
  if (fence_) fence_->Wait();
  return target_->ReadPixelsBottomUp(out);
}

}  // namespace engine
