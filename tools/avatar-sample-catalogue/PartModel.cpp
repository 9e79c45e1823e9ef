/*
 * Builds the object tree of one model: a root, the skeleton's bones below it, and renderers whose
 * meshes come from a MeshBuilder.
 */
#include "tools/avatar-sample-catalogue/PartModel.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"

namespace avs {

PartModel::PartModel(std::string rootName, HumanoidSkeleton skeleton)
    : root_(&scene_.CreateGameObject(std::move(rootName))), skeleton_(std::move(skeleton)) {
  // Needs the root from the initialiser list, as the bones are created below it.
  skeleton_.Build(scene_, &root_->transform());
}

// The skeleton member is only filled in here, not built, so the scene gets no bones.
PartModel::PartModel(std::string rootName)
    : root_(&scene_.CreateGameObject(std::move(rootName))), skeleton_(HumanoidSkeleton::Gender::Female) {}

// An empty `to` gives a segment whose two ends coincide.
MeshBuilder::Segment PartModel::Segment(int slot, const std::string& from, const std::string& to) const {
  glm::vec3 a = skeleton_.World(from);
  return {slot, a, to.empty() ? a : skeleton_.World(to)};
}

engine::SkinnedMeshRenderer& PartModel::AddSkinned(const std::string& objectName, const MeshBuilder& mesh,
                                                   const std::string& meshName, const std::vector<std::string>& bones,
                                                   std::vector<std::shared_ptr<engine::Material>> materials) {
  std::vector<glm::mat4> bindPoses;
  // Bind poses and `r.bones` are filled from the same list in the same order; a mismatch would
  // pair a vertex weight with another bone's bind pose.
  for (const auto& b : bones) bindPoses.push_back(skeleton_.BindPose(b));
  engine::GameObject& go = scene_.CreateGameObject(objectName, &root_->transform());
  auto& r = go.AddComponent<engine::SkinnedMeshRenderer>();
  r.sharedMesh = mesh.Build(meshName, std::move(bindPoses));
  for (const auto& b : bones) r.bones.emplace_back(&skeleton_[b]);
  r.rootBone = engine::Ref<engine::Transform>(&skeleton_["hips"]);
  r.sharedMaterials = std::move(materials);
  // Sized from the mesh just assigned, so there is one weight per blend shape, all at rest.
  r.blendShapeWeights.assign(r.sharedMesh->blendShapes.size(), 0.0f);
  return r;
}

engine::MeshRenderer& PartModel::AddStatic(const std::string& objectName, const MeshBuilder& mesh,
                                           const std::string& meshName,
                                           std::vector<std::shared_ptr<engine::Material>> materials,
                                           engine::Transform* parent) {
  engine::GameObject& go = scene_.CreateGameObject(objectName, parent ? parent : &root_->transform());
  go.AddComponent<engine::MeshFilter>().sharedMesh = mesh.Build(meshName);
  auto& r = go.AddComponent<engine::MeshRenderer>();
  r.sharedMaterials = std::move(materials);
  return r;
}

}  // namespace avs
