/*
 * Edits the toon materials below a root in place. Each public method passes a small change to
 * ForEachToonMaterial, which does the walking and filtering.
 */
#include "parts/materials/MToonManager.h"

#include <cmath>

#include "engine/render/Renderer.h"

namespace avs {

// A material shared by several renderers is visited once for each of them, so `f` must give the
// same result when repeated.
template <class F>
void MToonManager::ForEachToonMaterial(F&& f) {
  engine::GameObject* root = root_.get();
  if (!root) return;
  for (auto* r : root->GetComponentsInChildren<engine::Renderer>(false))
    for (const auto& m : r->sharedMaterials)
      if (m && m->shader() && m->shader()->name == "VRM/MToon") f(*m);
}

void MToonManager::Reset() {
  ForEachToonMaterial([](engine::Material& m) {
    const float value = m.GetFloat("_BlendMode");
    // NaN has to be stopped before the cast to int, which is undefined for it.
    if (!std::isfinite(value) || value < 0 || value >= 3) return;  // other modes stay as they are
    m.SetBlendMode(static_cast<int>(value));
  });
}

void MToonManager::SetNoMatCap() {
  ForEachToonMaterial([](engine::Material& m) { m.SetTexture("_SphereAdd", nullptr); });
}

void MToonManager::SetNoOutline() {
  ForEachToonMaterial([](engine::Material& m) {
    m.DisableKeyword("MTOON_OUTLINE_WIDTH_WORLD");
    m.DisableKeyword("MTOON_OUTLINE_WIDTH_SCREEN");
  });
}

}  // namespace avs
