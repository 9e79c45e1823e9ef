#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "parts/blendshapes/BlendShapeAddress.h"
#include "parts/blendshapes/BlendShapeBag.h"

namespace avs {

// The lazy blend-shape writer of a face component: callers set a weight (0 to 1) per address; every
// frame each value approaches its target (linear interpolation with min(1, speed x dt)) and is written,
// scaled to 0-100, to every tuple of the bags whose renderer and key the address names.
//
// Entries are keyed by the address object itself and are never removed. Which renderer slot each
// entry writes is resolved when an entry is added or the owner says its bags changed, not every
// frame; the per-frame step allocates nothing. Broken tuples are logged at that resolution, once.
class BlendShapeProxy {
 public:
  // `bags` is the owner's list (read again at every resolution) and must outlive the proxy.
  BlendShapeProxy(engine::Component& owner, std::vector<BlendShapeBag>* bags);
  BlendShapeProxy(const BlendShapeProxy&) = delete;
  BlendShapeProxy& operator=(const BlendShapeProxy&) = delete;

  // `weight` 0 to 1 (clamped; non-finite values are ignored).
  void SetValue(const BlendShapeAddress& address, float weight);
  // Weights are written by the tick; kept for the callers' sequence (set values, then apply).
  void Apply() {}
  // The bags' tuples or renderers changed: resolve again before the next write.
  void MarkBagsChanged() { dirty_ = true; }
  // The frame's tick, at the blend-shape step of the avatar's frame: a Step while the owner is
  // active and enabled.
  void Tick(float dt);
  // One step: approach and write.
  void Step(float dt);
  // Writes every present value now.
  void ApplyBlendShapeWeights();
  // The entry of `address` (value and target on the 0-100 scale); null when it has none.
  struct LazyValue {
    float target = 0;
    float value = 0;
    float speed = 1;
  };
  const LazyValue* Find(const BlendShapeAddress& address) const;
  // Logs one line per entry.
  void Dump() const;

 private:
  struct Entry {
    const BlendShapeAddress* address;
    BlendShapeAddress copy;  // what it names, kept for resolution
    LazyValue lazy;
  };
  struct Binding {
    size_t entry;
    engine::Ref<engine::SkinnedMeshRenderer> renderer;
    int index;
  };
  void Resolve();

  engine::Ref<engine::Component> owner_;
  std::vector<BlendShapeBag>* bags_;
  std::vector<Entry> entries_;
  std::vector<Binding> bindings_;
  bool dirty_ = true;
};

}  // namespace avs
