#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "tools/avatar-sample-catalogue/HumanoidSkeleton.h"
#include "tools/avatar-sample-catalogue/MeshBuilder.h"

namespace avs {

// A model template being built: an inert scene whose root object is named after the asset, holding
// a copy of the skeleton (with the part's own extra bones) and the part's renderers. Skinned meshes
// keep their bones by name, so the parts assembly can rebind them to the avatar's skeleton.
class PartModel {
 public:
  PartModel(std::string rootName, HumanoidSkeleton skeleton);
  // A model without a skeleton (unskinned renderers only).
  explicit PartModel(std::string rootName);

  engine::Scene& scene() { return scene_; }
  engine::GameObject& root() { return *root_; }
  const HumanoidSkeleton& skeleton() const { return skeleton_; }
  engine::Transform& bone(const std::string& name) { return skeleton_[name]; }

  // A segment of bone number `slot` of a renderer's bone list, from bone `from` towards `to` (a bone
  // name, or `from` itself for a point).
  MeshBuilder::Segment Segment(int slot, const std::string& from, const std::string& to = {}) const;

  // A skinned renderer on a new child "objectName" of the root; `bones` are skeleton bone names
  // (the builder's segment slots index this list). The root bone is "hips".
  engine::SkinnedMeshRenderer& AddSkinned(const std::string& objectName, const MeshBuilder& mesh,
                                          const std::string& meshName, const std::vector<std::string>& bones,
                                          std::vector<std::shared_ptr<engine::Material>> materials);
  // An unskinned renderer on a new object under `parent` (the root when null).
  engine::MeshRenderer& AddStatic(const std::string& objectName, const MeshBuilder& mesh, const std::string& meshName,
                                  std::vector<std::shared_ptr<engine::Material>> materials,
                                  engine::Transform* parent = nullptr);

 private:
  engine::Scene scene_{false};
  engine::GameObject* root_;
  HumanoidSkeleton skeleton_;
};

}  // namespace avs
