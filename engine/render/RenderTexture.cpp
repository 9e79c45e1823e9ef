/*
 * Makes off-screen targets and lends out temporary ones. A size is checked against the configured
 * limit, then the GPU's, before any GPU memory is asked for, and an object is built only once that
 * memory exists. Temporaries sit in one process-wide list that holds its own reference to each, so
 * a released target stays allocated until the list is cleared.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <vector>

#include "engine/core/Settings.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/GpuTarget.h"

namespace engine {

namespace {

struct PoolEntry {
  std::shared_ptr<RenderTexture> target;
  bool inUse;
};

std::vector<PoolEntry>& Pool() {
  static std::vector<PoolEntry> pool;
  return pool;
}

}  // namespace

Result<void> RenderTexture::ValidSize(int width, int height) {
  const int limit = Settings::Current().captureMaxSize;
  if (width < 1 || height < 1 || width > limit || height > limit)
    return Fail("RenderTexture: size " + std::to_string(width) + "x" + std::to_string(height) +
                " refused (width and height must be 1.." + std::to_string(limit) + ")");
  return {};
}

Result<std::shared_ptr<RenderTexture>> RenderTexture::Create(int width, int height, bool depth) {
  if (auto valid = ValidSize(width, height); !valid) return Fail(valid.error());
  auto gl = GlContext::Acquire();
  if (!gl) return Fail(gl.error());
  const int limit = (*gl)->maxTextureSize();
  if (width > limit || height > limit)
    return Fail("RenderTexture: size " + std::to_string(width) + "x" + std::to_string(height) +
                " exceeds the GPU's texture limit " + std::to_string(limit));
  auto gpu = GpuTarget::Create(width, height, depth);
  if (!gpu) return Fail(gpu.error());
  // The constructor is private, which rules out std::make_shared here.
  std::shared_ptr<RenderTexture> t(new RenderTexture());
  t->width_ = width;
  t->height_ = height;
  t->gpu_ = std::move(*gpu);
  return t;
}

RenderTexture::~RenderTexture() = default;

bool RenderTexture::hasDepth() const { return gpu_->depth != 0; }

Result<void> RenderTexture::ReadPixels(Image& out) const { return gpu_->ReadPixels(out); }

Result<void> RenderTexture::ReadPixelsBottomUp(Image& out) const { return gpu_->ReadPixelsBottomUp(out); }

Result<std::shared_ptr<RenderTexture>> RenderTexture::GetTemporary(int width, int height, bool depth) {
  // Size and depth must match exactly. A reused target is not cleared, so it still holds its last
  // picture.
  for (PoolEntry& e : Pool())
    if (!e.inUse && e.target->width_ == width && e.target->height_ == height && e.target->hasDepth() == depth) {
      e.inUse = true;
      return e.target;
    }
  auto t = Create(width, height, depth);
  if (t) Pool().push_back({*t, true});
  return t;
}

void RenderTexture::ReleaseTemporary(std::shared_ptr<RenderTexture> target) {
  // A target that did not come from the pool matches no entry, and the call then does nothing.
  for (PoolEntry& e : Pool())
    if (e.target == target) e.inUse = false;
}

void RenderTexture::ClearTemporaryPool() {
  auto& pool = Pool();
  // Entries still on loan stay listed, so that their later release finds them.
  pool.erase(std::remove_if(pool.begin(), pool.end(), [](const PoolEntry& e) { return !e.inUse; }), pool.end());
}

}  // namespace engine
