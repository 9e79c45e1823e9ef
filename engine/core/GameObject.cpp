/*
 * Builds game objects around their Transform and keeps the cached active state, which changes mark
 * stale downwards and reads recompute upwards.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name) : name_(std::move(name)), scene_(&scene) {
  auto transform = std::make_unique<Transform>();
  transform->owner_ = this;
  transform_ = transform.get();
  // The Transform stays at index 0; Scene's copying and freeing loops rely on that.
  components_.push_back(std::move(transform));
}

void GameObject::RefreshActive() const {
  const Transform* parent = transform_->parent();
  activeInHierarchy_ = active_ && (!parent || parent->gameObject().activeInHierarchy());
  activeStale_ = false;
}

void GameObject::InvalidateActive() {
  if (activeStale_) return;
  activeStale_ = true;
  for (Transform* child : transform_->children()) child->gameObject().InvalidateActive();
}

void GameObject::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  InvalidateActive();
  // Only after the marking, or WakeTree would read the old cached state.
  if (active) scene_->WakeTree(*this);
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
  Component& ref = *component;
  ref.owner_ = this;
  components_.push_back(std::move(component));
  // May run Awake at once, so the owner must already be set.
  scene_->OnAttached(ref);
  return ref;
}

}  // namespace engine
