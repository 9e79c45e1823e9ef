/*
 * Grafts a part's loose bone tree into the avatar's skeleton and supplies the spring bones in it
 * with colliders. Bones are matched between template and skeleton by a path string, which one
 * helper makes and another searches for. Build comes first: it attaches the object and fills the
 * list of collider copies. OnUpdateAddBones then hands out either that list or the colliders found
 * below the given root, and Discard destroys the copies and the object.
 */
#include "parts/body/AdditionalBone.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/springbone/SpringBone.h"
#include "common/Utility.h"

namespace avs {

// `insColliders` is left out of the fields because Build fills it at run time.
const engine::TypeInfo& AdditionalBone::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<AdditionalBone>("AdditionalBone")
                                        .Base<engine::Behaviour>()
                                        .Field("parentPath", &AdditionalBone::parentPath)
                                        .Field("boneRootName", &AdditionalBone::boneRootName)
                                        .Field("checkAllColliders", &AdditionalBone::checkAllColliders)
                                        .Field("addColliders", &AdditionalBone::addColliders)
                                        .Build();
  return t;
}

// The loop starts at `trans` itself, so its name is put in twice: "a" directly under "root" gives
// "a/a". When `trans` is the root the loop body never runs and the path is just "root". Without an
// ancestor of that name the walk goes on to the top of the hierarchy.
std::string AdditionalBone::GetBonePath(const engine::Transform* trans, const std::string& rootName) {
  if (!trans) return {};
  std::string path = trans->gameObject().name();
  for (const engine::Transform* t = trans; t && t->gameObject().name() != rootName; t = t->parent())
    path = t->gameObject().name() + "/" + path;
  return path;
}

engine::Transform* AdditionalBone::FindByBonePath(engine::Transform& root, const std::string& path,
                                                  const std::string& rootName) {
  engine::Transform* found = nullptr;
  root.gameObject().Visit(true, [&](engine::GameObject& go) {
    if (GetBonePath(&go.transform(), rootName) == path) found = &go.transform();
    return found == nullptr;
  });
  return found;
}

void AdditionalBone::Build(engine::Transform& root) {
  Utility::SetParentKeepLocal(transform(), FindByBonePath(root, parentPath, boneRootName));
  insColliders.clear();
  for (const auto& ref : addColliders) {
    const engine::SpringBoneCollider* collider = ref.get();
    if (!collider) continue;
    // The template's parent and the skeleton's bones are compared by the same path rule, so the
    // doubled last name matches on both sides. A template without a parent yields an empty path.
    engine::Transform* at = FindByBonePath(root, GetBonePath(collider->transform().parent(), boneRootName), boneRootName);
    if (!at) continue;
    engine::GameObject& copy = scene().Instantiate(collider->gameObject(), at);
    if (auto* c = copy.GetComponent<engine::SpringBoneCollider>()) insColliders.emplace_back(c);
  }
}

void AdditionalBone::OnUpdateAddBones(engine::Transform& root) {
  // The list is gathered afresh at each call and replaces what each spring bone had, so colliders
  // that appear later are not seen until the next call.
  std::vector<engine::Ref<engine::SpringBoneCollider>> all;
  if (checkAllColliders)
    for (auto* c : root.gameObject().GetComponentsInChildren<engine::SpringBoneCollider>(false)) all.emplace_back(c);
  for (auto* bone : gameObject().GetComponentsInChildren<engine::SpringBone>(false))
    bone->colliders = checkAllColliders ? all : insColliders;
}

void AdditionalBone::Discard() {
  // The copies hang on skeleton bones, outside this object's own tree, so destroying this object
  // alone would leave them behind. A copy that has already gone reads as null and is passed over.
  for (const auto& ref : insColliders)
    if (engine::SpringBoneCollider* c = ref.get()) Utility::DestroyWithSafeName(c->gameObject());
  insColliders.clear();
  Utility::DestroyWithSafeName(gameObject());
}

}  // namespace avs
