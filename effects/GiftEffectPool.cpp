/*
 * Hands out copies of one gift template, giving back an idle copy before it makes a new one.
 */
#include "effects/GiftEffectPool.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace avs {

const std::string& GiftEffectPool::presetName() const {
  static const std::string none;
  const GiftObject* t = template_.get();
  return t ? t->presetName : none;
}

GiftObject* GiftEffectPool::GefObject(engine::Transform* parent, int cap) {
  // Copies destroyed elsewhere are dropped first: the loop below dereferences each reference, and
  // a dead one would still count against the cap.
  std::erase_if(objs_, [](const engine::Ref<GiftObject>& o) { return !o; });
  for (const auto& o : objs_)
    if (!o->IsActive()) return o.get();
  GiftObject* t = template_.get();
  if (!t || static_cast<int>(objs_.size()) >= cap) return nullptr;
  engine::GameObject& copy = t->scene().Instantiate(t->gameObject(), parent);
  copy.SetActive(false);
  GiftObject* obj = copy.GetComponent<GiftObject>();
  if (!obj) return nullptr;
  obj->Build(t->gameObject().name(), static_cast<int>(objs_.size()));
  objs_.emplace_back(obj);
  return obj;
}

}  // namespace avs
