/*
 * Owns a template's object tree through its scene, copies the tree on request and finds the
 * template's assets by a linear search on their names.
 */
#include "engine/content/Prefab.h"

namespace engine {

namespace {
template <class T>
std::shared_ptr<T> ByName(const std::vector<std::shared_ptr<T>>& list, std::string_view name) {
  // Null entries are skipped, so a list may have gaps.
  for (const auto& item : list)
    if (item && item->name == name) return item;
  return nullptr;
}
}  // namespace

Prefab::Prefab() : scene_(std::make_unique<Scene>(false)) {}

// The scene goes first: its components hold references to the assets listed here.
Prefab::~Prefab() { scene_.reset(); }

// The root must have been set by now, as it is dereferenced here.
GameObject& Prefab::Instantiate(Scene& into, Transform* parent) const { return into.Instantiate(*root_, parent); }

std::shared_ptr<Mesh> Prefab::FindMesh(std::string_view name) const { return ByName(meshes, name); }
std::shared_ptr<Material> Prefab::FindMaterial(std::string_view name) const { return ByName(materials, name); }
std::shared_ptr<Texture2D> Prefab::FindTexture(std::string_view name) const { return ByName(textures, name); }

}  // namespace engine
