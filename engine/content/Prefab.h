#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

namespace engine {

// A model template: a tree of game objects with their components, kept in an inert scene of its
// own (no life-cycle calls, never drawn), plus the meshes, materials and textures it brought.
// Instantiate copies the tree into a live scene: references inside the tree are remapped to the
// copies, references to assets are shared. The template itself is never changed by its users.
class Prefab : public Asset {
 public:
  const char* kind() const override { return "Prefab"; }
  Prefab();
  ~Prefab() override;

  Scene& scene() { return *scene_; }
  const Scene& scene() const { return *scene_; }
  // The template's root object (null only while it is being built).
  GameObject* root() const { return root_; }
  void setRoot(GameObject* root) { root_ = root; }

  // A copy of the tree in `into`, under `parent` (null: at the scene root).
  GameObject& Instantiate(Scene& into, Transform* parent = nullptr) const;

  // The first component of type T on the root, or below it (inactive objects included).
  template <class T>
  T* GetComponent() const {
    return root_ ? root_->GetComponent<T>() : nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    return root_ ? root_->GetComponentInChildren<T>(true) : nullptr;
  }

  // Assets the template holds, by name (the first of that name; null when none).
  std::shared_ptr<Mesh> FindMesh(std::string_view name) const;
  std::shared_ptr<Material> FindMaterial(std::string_view name) const;
  std::shared_ptr<Texture2D> FindTexture(std::string_view name) const;

  std::vector<std::shared_ptr<Mesh>> meshes;
  std::vector<std::shared_ptr<Material>> materials;
  std::vector<std::shared_ptr<Texture2D>> textures;

 private:
  std::unique_ptr<Scene> scene_;
  GameObject* root_ = nullptr;
};

}  // namespace engine
