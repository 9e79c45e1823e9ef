/*
 * Eases blend-shape weights toward requested targets and writes them to the renderers. SetValue
 * records a target per address, Step moves the values, and ApplyBlendShapeWeights writes them
 * through bindings that map an entry to a renderer and mesh index. Resolve rebuilds those bindings
 * when dirty_ is set, as happens for a new address.
 */
#include "parts/blendshapes/BlendShapeProxy.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/render/Mesh.h"
#include "engine/text/Text.h"

namespace avs {

BlendShapeProxy::BlendShapeProxy(engine::Component& owner, std::vector<BlendShapeBag>* bags)
    : owner_(&owner), bags_(bags) {}

void BlendShapeProxy::Tick(float dt) {
  if (engine::Component* c = owner_.get(); c && c->isActiveAndEnabled()) Step(dt);
}

void BlendShapeProxy::SetValue(const BlendShapeAddress& address, float weight) {
  if (!std::isfinite(weight)) return;
  // Weights of 0 to 1 become 0 to 100: 0.5 gives 50 and 1.4 is held at 100. Non-finite input is
  // dropped above, since clamp would let NaN through.
  const float t = std::clamp(weight * 100.0f, 0.0f, 100.0f);
  for (Entry& e : entries_)
    if (e.address == &address) {
      e.lazy.target = t;
      e.lazy.speed = address.speed;
      return;
    }
  // A new entry starts at value 0 and has no binding yet, hence the dirty flag.
  entries_.push_back({&address, address, {t, 0, address.speed}});
  dirty_ = true;
}

const BlendShapeProxy::LazyValue* BlendShapeProxy::Find(const BlendShapeAddress& address) const {
  for (const Entry& e : entries_)
    if (e.address == &address) return &e.lazy;
  return nullptr;
}

void BlendShapeProxy::Resolve() {
  dirty_ = false;
  bindings_.clear();
  if (!bags_) return;
  for (const BlendShapeBag& bag : *bags_) {
    engine::SkinnedMeshRenderer* r = bag.skin.get();
    if (!r) continue;
    const std::string& name = r->gameObject().name();
    for (const BlendShapeTuple& tuple : bag.tuples)
      if (tuple.empty()) engine::Debug::LogError("tupple is null: " + name);
    for (size_t i = 0; i < entries_.size(); ++i) {
      const BlendShapeAddress& a = entries_[i].copy;
      if (a.skin != name) continue;
      for (const BlendShapeTuple& tuple : bag.tuples) {
        if (tuple.empty() || tuple.key != a.key) continue;
        // A tuple comes from the part, the mesh from the copy: an index the mesh does not have is as
        // missing as a negative one.
        const int count = r->sharedMesh ? r->sharedMesh->blendShapeCount() : 0;
        if (tuple.index < 0 || tuple.index >= count) {
          engine::Debug::LogError("blend shape not found: " + name + " >> " + a.key);
          continue;
        }
        // The entry is stored by index, which stays valid when entries_ grows and reallocates.
        bindings_.push_back({i, engine::Ref<engine::SkinnedMeshRenderer>(r), tuple.index});
      }
    }
  }
}

void BlendShapeProxy::Step(float dt) {
  const float t = std::isfinite(dt) && dt > 0 ? dt : 0.0f;
  for (Entry& e : entries_) {
    // Capping the factor at 1 prevents overshoot. With speed 10 and dt 0.05 it is 0.5, so a value
    // going from 0 to 100 reaches 50, then 75.
    const float k = std::min(1.0f, std::max(0.0f, e.lazy.speed * t));
    e.lazy.value += (e.lazy.target - e.lazy.value) * k;
  }
  ApplyBlendShapeWeights();
}

void BlendShapeProxy::ApplyBlendShapeWeights() {
  if (dirty_) Resolve();
  for (const Binding& b : bindings_)
    if (engine::SkinnedMeshRenderer* r = b.renderer.get()) r->SetBlendShapeWeight(b.index, entries_[b.entry].lazy.value);
}

void BlendShapeProxy::Dump() const {
  for (const Entry& e : entries_)
    engine::Debug::Log(e.copy.target + ", " + e.copy.key + " >> target " + engine::text::FormatFloat(e.lazy.target) +
                       ", value " + engine::text::FormatFloat(e.lazy.value));
}

}  // namespace avs
