#pragma once
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
struct TypeInfo;
class CommandTable;

// A piece of behaviour or data on a game object. Created by GameObject::AddComponent, owned by it.
class Component : public Object {
 public:
  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Scene& scene() const;

  // Base entry of the reflection (no fields).
  static const TypeInfo& StaticType();
  // Reflected type; null for components that are never serialised or copied.
  virtual const TypeInfo* reflectedType() const { return nullptr; }
  // Host commands this component answers to by name; null for none.
  virtual const CommandTable* commands() const { return nullptr; }

  // Life cycle, called by the scene: Awake when the component first is active in a live scene,
  // Start before its first frame, OnDestroy just before it is deleted.
  virtual void Awake() {}
  virtual void Start() {}
  virtual void OnDestroy() {}
  // Behaviours and components whose enabled-ness matters override this.
  virtual bool isActiveAndEnabled() const;

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* owner_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
};

// A component that can be switched off.
class Behaviour : public Component {
 public:
  static const TypeInfo& StaticType();
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isActiveAndEnabled() const override;

 private:
  bool enabled_ = true;
};

}  // namespace engine
