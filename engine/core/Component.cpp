/*
 * Forwards a component's transform, scene and active state to its owning game object, so none of
 * these may be called before the component is attached.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeInfo.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }
bool Component::isActiveAndEnabled() const { return owner_->activeInHierarchy(); }
const TypeInfo& Component::StaticType() {
  static const TypeInfo type = [] {
    TypeInfo t;
    t.name = "Component";
    return t;
  }();
  return type;
}

const TypeInfo& Behaviour::StaticType() {
  static const TypeInfo type = [] {
    TypeInfo t;
    t.name = "Behaviour";
    // Linking to the base entry also builds it first, as this call initialises its static.
    t.base = &Component::StaticType();
    return t;
  }();
  return type;
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject().activeInHierarchy(); }

}  // namespace engine
