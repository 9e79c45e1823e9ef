#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentCast.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

// A named node of the scene: a Transform plus further components, in the order they were added.
// Created and owned by a Scene.
class GameObject final : public Object {
 public:
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  bool activeSelf() const { return active_; }
  // Active itself and every ancestor too. Cached: SetActive and a new parent mark this object's
  // subtree stale, and a read recomputes only the stale chain above it, so a clean read is O(1).
  bool activeInHierarchy() const {
    if (activeStale_) RefreshActive();
    return activeInHierarchy_;
  }
  void SetActive(bool active);
  Transform& transform() { return *transform_; }
  const Transform& transform() const { return *transform_; }
  Scene& scene() const { return *scene_; }
  // Set when Destroy was called; the object goes at the end of the frame.
  bool pendingDestroy() const { return pendingDestroy_; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  Component& AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
  }
  // Depth-first pre-order over this object and its descendants; inactive objects are skipped
  // unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    Visit(includeInactive, [&](const GameObject& go) {
      found = go.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    Visit(includeInactive, [&](const GameObject& go) {
      go.GetComponents(out);
      return true;
    });
    return out;
  }
  // This object, then its parents.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const Transform* t = transform_; t; t = t->parent()) {
      const GameObject& go = t->gameObject();
      if (!includeInactive && !go.activeInHierarchy()) continue;
      if (auto* found = go.GetComponent<T>()) return found;
    }
    return nullptr;
  }

  // Calls f(go) for this object and its descendants in pre-order until f returns false; returns
  // false when stopped.
  template <class F>
  bool Visit(bool includeInactive, F&& f) const {
    if (!includeInactive && !active_) return true;
    if (!f(*this)) return false;
    for (const Transform* child : std::as_const(*transform_).children())
      if (!std::as_const(child->gameObject()).Visit(includeInactive, f)) return false;
    return true;
  }
  // The same walk with f(GameObject&), for callers that change what they visit.
  template <class F>
  bool Visit(bool includeInactive, F&& f) {
    if (!includeInactive && !active_) return true;
    if (!f(*this)) return false;
    for (Transform* child : transform_->children())
      if (!child->gameObject().Visit(includeInactive, f)) return false;
    return true;
  }
  // The first object named `name` in this subtree (pre-order, this object first); null when none.
  GameObject* FindInChildren(std::string_view name, bool includeInactive = true) {
    GameObject* found = nullptr;
    Visit(includeInactive, [&](GameObject& go) {
      if (go.name() == name) found = &go;
      return found == nullptr;
    });
    return found;
  }

 private:
  friend class Scene;
  friend class Transform;
  GameObject(Scene& scene, std::string name);
  Component& Attach(std::unique_ptr<Component> component);
  void RefreshActive() const;
  // Marks this object and its subtree stale. A stale object's descendants are always stale too,
  // which lets marking stop at the first stale one.
  void InvalidateActive();

  std::string name_;
  bool active_ = true;
  mutable bool activeInHierarchy_ = true;
  mutable bool activeStale_ = true;
  bool pendingDestroy_ = false;
  Scene* scene_;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
