#include "vrm/VrmBlendShapeProxy.h"

#include <algorithm>
#include <cmath>

namespace avs {

VrmBlendShapeProxy::VrmBlendShapeProxy(const std::vector<engine::VrmExtension::BlendShapeGroup>& groups,
                                       const std::vector<std::vector<engine::SkinnedMeshRenderer*>>& renderers) {
  groupOf_.fill(-1);
  for (const auto& g : groups) {
    std::vector<Bind> binds;
    for (const auto& b : g.binds) {
      if (b.mesh < 0 || size_t(b.mesh) >= renderers.size() || b.index < 0 || !std::isfinite(b.weight)) continue;
      for (engine::SkinnedMeshRenderer* r : renderers[size_t(b.mesh)]) {
        if (!r || !r->sharedMesh || size_t(b.index) >= r->sharedMesh->blendShapes.size()) continue;
        auto it = std::find_if(targets_.begin(), targets_.end(),
                               [&](const Target& t) { return t.renderer.get() == r && t.index == b.index; });
        if (it == targets_.end()) {
          targets_.push_back({r, b.index});
          it = targets_.end() - 1;
        }
        binds.push_back({size_t(it - targets_.begin()), float(b.weight)});
      }
    }
    for (size_t p = 0; p < kPresetCount; ++p)
      if (groupOf_[p] < 0 && g.presetName == kPresetNames[p]) groupOf_[p] = int(values_.size());
    values_.push_back(0);
    binds_.push_back(std::move(binds));
  }
}

void VrmBlendShapeProxy::SetValue(Preset preset, float value) {
  const int g = groupOf_[size_t(preset)];
  if (g < 0 || !std::isfinite(value)) return;
  values_[size_t(g)] = std::clamp(value, 0.0f, 1.0f);
}

float VrmBlendShapeProxy::GetValue(Preset preset) const {
  const int g = groupOf_[size_t(preset)];
  return g < 0 ? 0 : values_[size_t(g)];
}

void VrmBlendShapeProxy::Apply() {
  for (Target& t : targets_) t.sum = 0;
  for (size_t g = 0; g < binds_.size(); ++g)
    for (const Bind& b : binds_[g]) targets_[b.target].sum += values_[g] * b.weight;
  for (Target& t : targets_) {
    if (t.sum == t.written) continue;
    if (engine::SkinnedMeshRenderer* r = t.renderer.get()) r->SetBlendShapeWeight(t.index, t.sum);
    t.written = t.sum;
  }
}

}  // namespace avs
