#pragma once
#include <memory>

#include "engine/core/Asset.h"
#include "engine/core/Scene.h"

namespace engine {

// A model template: a tree of objects kept outside the live scene, in an inert scene of its own,
// and copied into a scene with Instantiate. Its components run no life cycle while they are here.
class Prefab final : public Asset {
 public:
  const char* kind() const override { return "Prefab"; }

  Prefab() = default;
  Scene& templates() { return templates_; }
  // The root object of the template (null until one is built).
  GameObject* root() const { return root_; }
  void setRoot(GameObject* root) { root_ = root; }

  GameObject& Instantiate(Scene& scene, Transform* parent = nullptr) const {
    return scene.Instantiate(*root_, parent);
  }

 private:
  Scene templates_{false};
  GameObject* root_ = nullptr;
};

}  // namespace engine
