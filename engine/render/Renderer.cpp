/*
 * Enters each renderer in the list that the scene renderer walks, and swaps shared materials for
 * private copies on first access, remembered by weak references so that a replaced copy can be
 * freed.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/render/RenderLists.h"

namespace engine {

const TypeInfo& Renderer::StaticType() {
  static const TypeInfo t =
      TypeBuilder<Renderer>("Renderer").Base<Behaviour>().Field("sharedMaterials", &Renderer::sharedMaterials).Build();
  return t;
}

Renderer::Renderer() { RenderList<Renderer>::Add(this); }
Renderer::~Renderer() { RenderList<Renderer>::Remove(this); }

bool Renderer::OwnsMaterial(const Material* m) const {
  // An expired entry locks to null, so without the test of `m` a null pointer would count as
  // owned.
  return m && std::any_of(owned_.begin(), owned_.end(), [&](const auto& w) { return w.lock().get() == m; });
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  for (auto& m : sharedMaterials) {
    if (!m || OwnsMaterial(m.get())) continue;
    m = m->Clone();
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [](const auto& w) { return w.expired(); }), owned_.end());
    owned_.push_back(m);
  }
  return sharedMaterials;
}

std::shared_ptr<Material> Renderer::material() {
  const auto& list = materials();
  return list.empty() ? nullptr : list[0];
}

}  // namespace engine
