/*
 * Mixes weighted blend-shape groups into mesh blend shapes and material properties. The
 * constructor resolves the groups once into flat lists of targets, where each renderer shape or
 * material property appears a single time, and into per-group binds that point at them by index.
 * SetValue only stores a group's value. Apply then sums all groups into the targets and writes
 * those that changed, so several values can be set before one Apply.
 */
#include "vrm/VrmBlendShapeProxy.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace avs {

namespace {

// The renderers' materials by name, in the order of the renderers and their slots.
using MaterialsByName = std::map<std::string, std::vector<std::shared_ptr<engine::Material>>, std::less<>>;

MaterialsByName IndexMaterials(const std::vector<std::vector<engine::SkinnedMeshRenderer*>>& renderers) {
  MaterialsByName byName;
  for (const auto& list : renderers)
    for (engine::SkinnedMeshRenderer* r : list)
      if (r)
        for (const auto& m : r->sharedMaterials)
          if (m) byName[m->name].push_back(m);
  return byName;
}

}  // namespace

VrmBlendShapeProxy::VrmBlendShapeProxy(const std::vector<engine::VrmExtension::BlendShapeGroup>& groups,
                                       const std::vector<std::vector<engine::SkinnedMeshRenderer*>>& renderers) {
  groupOf_.fill(-1);
  const MaterialsByName materials = IndexMaterials(renderers);
  std::map<std::pair<const engine::SkinnedMeshRenderer*, int>, size_t> targetOf;
  // Keyed by raw pointer, which is sound here because `materials` keeps every material alive until
  // the constructor ends.
  std::map<std::tuple<const engine::Material*, std::string, bool>, size_t> materialTargetOf;
  size_t reaches = 0;  // binds and material values times the renderers or materials each reaches
  for (const auto& g : groups) {
    std::vector<Bind> binds;
    for (const auto& b : g.binds) {
      if (b.mesh < 0 || size_t(b.mesh) >= renderers.size() || b.index < 0 || !std::isfinite(b.weight)) continue;
      for (engine::SkinnedMeshRenderer* r : renderers[size_t(b.mesh)]) {
        // Leaves only the inner loop; later binds stop here at once too, while their groups are
        // still added. Null renderers count as reaches.
        if (reaches == kMaxReaches) break;
        ++reaches;
        if (!r || !r->sharedMesh || size_t(b.index) >= r->sharedMesh->blendShapes.size()) continue;
        auto [it, added] = targetOf.try_emplace({r, b.index}, targets_.size());
        if (added) targets_.push_back({r, b.index});
        binds.push_back({it->second, float(b.weight)});
      }
    }
    std::vector<MaterialBind> materialBinds;
    for (const auto& v : g.materialValues) {
      if (v.targetValue.size() != 4) continue;
      const glm::vec4 want(float(v.targetValue[0]), float(v.targetValue[1]), float(v.targetValue[2]),
                           float(v.targetValue[3]));
      // One NaN or infinity among the four makes the whole sum non-finite, so a single test covers
      // them.
      if (!std::isfinite(want.x + want.y + want.z + want.w)) continue;
      const auto named = materials.find(v.materialName);
      if (named == materials.end()) continue;
      // "_MainTex_ST" becomes the property "_MainTex" with `st` set; a bare "_ST" is too short and
      // counts as a colour.
      const bool st = v.propertyName.size() > 3 && v.propertyName.ends_with("_ST");
      const std::string property = st ? v.propertyName.substr(0, v.propertyName.size() - 3) : v.propertyName;
      for (const auto& m : named->second) {
        if (reaches == kMaxReaches) break;
        ++reaches;
        auto [it, added] = materialTargetOf.try_emplace({m.get(), property, st}, materialTargets_.size());
        if (added) {
          glm::vec4 base;
          if (st) {
            base = glm::vec4(m->GetTextureScale(property), m->GetTextureOffset(property));
          } else {
            const engine::Color c = m->GetColor(property);
            base = {c.r, c.g, c.b, c.a};
          }
          materialTargets_.push_back({m, property, st, base, base, base});
        }
        // Stored as a difference so that groups add up: base 0.2 and target 1 give 0.8, and a
        // value of 0.5 then yields 0.6.
        materialBinds.push_back({it->second, want - materialTargets_[it->second].base});
      }
    }
    // Every group adds one entry to materialBinds_, values_ and binds_, even an empty one, so one
    // index serves all three.
    materialBinds_.push_back(std::move(materialBinds));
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
  // Sums are not clamped: two groups at value 1 with weights 100 and 50 give 150.
  for (Target& t : targets_) t.sum = 0;
  for (size_t g = 0; g < binds_.size(); ++g)
    for (const Bind& b : binds_[g]) targets_[b.target].sum += values_[g] * b.weight;
  for (Target& t : targets_) {
    // `written` starts at -1, so the first Apply also writes sums of 0. Material targets start at
    // their base and stay untouched until a value moves them.
    if (t.sum == t.written) continue;
    if (engine::SkinnedMeshRenderer* r = t.renderer.get()) r->SetBlendShapeWeight(t.index, t.sum);
    t.written = t.sum;
  }
  for (MaterialTarget& t : materialTargets_) t.sum = t.base;
  for (size_t g = 0; g < materialBinds_.size(); ++g)
    for (const MaterialBind& b : materialBinds_[g]) materialTargets_[b.target].sum += values_[g] * b.delta;
  for (MaterialTarget& t : materialTargets_) {
    if (t.sum == t.written) continue;
    t.written = t.sum;
    const std::shared_ptr<engine::Material> m = t.material.lock();
    if (!m) continue;
    if (t.textureTransform) {
      m->SetTextureScale(t.property, {t.sum.x, t.sum.y});
      m->SetTextureOffset(t.property, {t.sum.z, t.sum.w});
    } else {
      m->SetColor(t.property, {t.sum.x, t.sum.y, t.sum.z, t.sum.w});
    }
  }
}

}  // namespace avs
