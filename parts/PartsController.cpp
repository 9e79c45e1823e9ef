/*
 * Puts a part template's bones onto the avatar's skeleton. Build has to run first: it keys the
 * authored roots and collider sets by type and records each root's local transform. ReplaceParts
 * then swaps the children below the matching roots, grafts the free-standing bones, sets the
 * removable bones and adds colliders to the spring bones. The colliders come last because their
 * paths may lead to bones that the earlier steps have just created. The type descriptions of the
 * records involved are built here too.
 */
#include "parts/PartsController.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/springbone/SpringBone.h"
#include "parts/body/RemovableBone.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

// The description is a function-local static: it is built on the first call and shared afterwards,
// so it does not depend on the initialisation order of other files. The other StaticType functions
// work the same way.
const TypeInfo& CopyPointRoot::StaticType() {
  static const TypeInfo t = TypeBuilder<CopyPointRoot>("CopyPointRoot")
                                .Field("partsType", &CopyPointRoot::partsType)
                                .Field("rootTransform", &CopyPointRoot::rootTransform)
                                .Build();
  return t;
}

const TypeInfo& ColliderSetData::StaticType() {
  static const TypeInfo t = TypeBuilder<ColliderSetData>("ColliderSetData")
                                .Field("rootBoneType", &ColliderSetData::rootBoneType)
                                .Field("springBoneColliders", &ColliderSetData::springBoneColliders)
                                .Build();
  return t;
}

const TypeInfo& SpringBonePathDataSet::StaticType() {
  static const TypeInfo t = TypeBuilder<SpringBonePathDataSet>("SpringBonePathDataSet")
                                .Field("rootBoneType", &SpringBonePathDataSet::rootBoneType)
                                .Field("springBoneObjPaths", &SpringBonePathDataSet::springBoneObjPaths)
                                .Build();
  return t;
}

const TypeInfo& PartsModelSetting::StaticType() {
  static const TypeInfo t = TypeBuilder<PartsModelSetting>("PartsModelSetting")
                                .Base<engine::Behaviour>()
                                .Field("partsType", &PartsModelSetting::partsType)
                                .Field("skinnedMeshRenderer", &PartsModelSetting::skinnedMeshRenderer)
                                .Field("overrideTransform", &PartsModelSetting::overrideTransform)
                                .Field("enableRemovableBone", &PartsModelSetting::enableRemovableBone)
                                .Field("copyPointList", &PartsModelSetting::copyPointList)
                                .Field("springBonePathDataList", &PartsModelSetting::springBonePathDataList)
                                .Build();
  return t;
}

const TypeInfo& RemovableBone::StaticType() {
  static const TypeInfo t = TypeBuilder<RemovableBone>("RemovableBone")
                                .Base<engine::Behaviour>()
                                .Field("replaceScale", &RemovableBone::replaceScale)
                                .Build();
  return t;
}

// A removed bone stays in the hierarchy and only changes its local scale, so skinning and path
// lookups still find it and a later call can bring it back to scale one.
void RemovableBone::UpdateBone(bool remove) { transform().setLocalScale(remove ? replaceScale : glm::vec3(1)); }

const TypeInfo& PartsController::StaticType() {
  static const TypeInfo t = TypeBuilder<PartsController>("PartsController")
                                .Base<engine::Behaviour>()
                                .Field("copyPointRootList", &PartsController::copyPointRootList)
                                .Field("springBoneColliders", &PartsController::springBoneColliders)
                                .Build();
  return t;
}

PartsController::TransformCache::TransformCache(const engine::Transform& t)
    : position(t.localPosition()), angles(t.localEulerAngles()), scale(t.localScale()) {}

void PartsController::TransformCache::Reset(engine::Transform& t) const {
  t.setLocalPosition(position);
  t.setLocalEulerAngles(angles);
  t.setLocalScale(scale);
}

void PartsController::Build(engine::GameObject& root) {
  root_ = &root;
  // addBoneCache_ is left alone, so bones grafted before a repeated Build stay known and can still
  // be discarded when their part type is replaced.
  copyPointRootDict_.clear();
  copyCacheRootDict_.clear();
  colliderDataDict_.clear();
  for (const auto& entry : copyPointRootList) {
    engine::Transform* t = entry.rootTransform.get();
    if (!t) continue;
    // emplace keeps the existing entry, so the first root of a type wins. Skipping the rest of the
    // loop body keeps both root maps on the same keys, which the at() call in ReplaceParts relies
    // on.
    if (!copyPointRootDict_.emplace(entry.partsType, t).second) {
      engine::Debug::LogError("PartsController: a second root of type " + std::to_string(int(entry.partsType)) +
                              " (\"" + t->gameObject().name() + "\"); ignoring it");
      continue;
    }
    // Records the transform as it is now, so Build belongs before any part has moved the roots.
    copyCacheRootDict_.emplace(entry.partsType, TransformCache(*t));
  }
  // Stores an index rather than a pointer, which stays usable if the public vector reallocates.
  for (size_t i = 0; i < springBoneColliders.size(); ++i)
    if (!colliderDataDict_.emplace(springBoneColliders[i].rootBoneType, i).second)
      engine::Debug::LogError("PartsController: a second collider set of type " +
                              std::to_string(int(springBoneColliders[i].rootBoneType)) + "; ignoring it");
}

engine::Transform* PartsController::GetRoot(RootBoneType type) const {
  auto it = copyPointRootDict_.find(type);
  return it == copyPointRootDict_.end() ? nullptr : it->second.get();
}

// Null means that no part of this type has been applied yet; an empty list means that the latest
// one brought no such bones. The pointer leads into the cache, so the next replacement of that
// type changes what it shows.
const std::vector<engine::Ref<AdditionalBone>>* PartsController::AddedBones(PartsType type) const {
  auto it = addBoneCache_.find(type);
  return it == addBoneCache_.end() ? nullptr : &it->second;
}

void PartsController::ReplaceParts(const PartsModelSetting& parts) {
  engine::GameObject* root = root_.get();
  if (!root) {
    engine::Debug::LogError("PartsController: ReplaceParts before Build; ignoring");
    return;
  }
  // A root type that the part does not list keeps the children an earlier part put there.
  for (const auto& entry : parts.copyPointList) {
    const engine::Transform* partRoot = entry.rootTransform.get();
    if (!partRoot) continue;
    engine::Transform* skeletonRoot = GetRoot(entry.partsType);
    if (!skeletonRoot) {
      engine::Debug::LogWarning("PartsController: the avatar has no root of type " +
                                std::to_string(int(entry.partsType)) + " for \"" + parts.gameObject().name() +
                                "\"; skipping that copy point");
      continue;
    }
    // Back to the authored transform first, so that an override made by the previous part does not
    // carry over to a part without one.
    copyCacheRootDict_.at(entry.partsType).Reset(*skeletonRoot);
    CopyTree(*partRoot, *skeletonRoot, entry.partsType, parts.overrideTransform);
  }
  // Called even when the part has no such bones, because the previous part's bones of this type
  // must still go.
  ApplyAdditionalBones(parts.gameObject().GetComponentsInChildren<AdditionalBone>(true), parts.Type());
  // Other part types leave the removable bones as they are: changing shoes does not undo what the
  // tops have set. The search runs after the copying above, so it also reaches removable bones
  // that have just arrived.
  if (parts.IsTopsOrSetup())
    for (auto* bone : root->GetComponentsInChildren<RemovableBone>(true)) bone->UpdateBone(parts.enableRemovableBone);
  if (!parts.springBonePathDataList.empty()) WireColliders(parts.springBonePathDataList);
}

void PartsController::CopyTree(const engine::Transform& partRoot, engine::Transform& skeletonRoot, RootBoneType type,
                               bool overrideTransform) {
  engine::Scene& scene = skeletonRoot.scene();
  // Walks a separate list, so that destroying a child cannot disturb the iteration.
  const std::vector<engine::Transform*> old = skeletonRoot.children();
  // Destroyed at once, before the new children arrive, so that a lookup by name cannot meet an old
  // bone of the same name.
  for (engine::Transform* child : old) scene.DestroyImmediate(child->gameObject());
  for (const engine::Transform* child : partRoot.children()) scene.Instantiate(child->gameObject(), &skeletonRoot);
  // Gene roots take the part's transform in every case, the others only on request: a Hair root
  // without the flag keeps the authored transform that ReplaceParts has just restored.
  const bool gene = type == RootBoneType::Gene1 || type == RootBoneType::Gene2 || type == RootBoneType::Gene3;
  if (gene || overrideTransform) {
    skeletonRoot.setLocalPosition(partRoot.localPosition());
    skeletonRoot.setLocalEulerAngles(partRoot.localEulerAngles());
    skeletonRoot.setLocalScale(partRoot.localScale());
  }
}

// Replaces the free-standing bones of one part type: discards the old ones, builds copies of the
// new ones, stores them and then updates the bones of every type. The sources belong to the
// template and are only read.
void PartsController::ApplyAdditionalBones(const std::vector<AdditionalBone*>& bones, PartsType type) {
  engine::Transform& rootTransform = root_->transform();
  if (auto it = addBoneCache_.find(type); it != addBoneCache_.end())
    for (const auto& ref : it->second)
      if (AdditionalBone* bone = ref.get()) bone->Discard();
  std::vector<engine::Ref<AdditionalBone>> added;
  for (const AdditionalBone* source : bones) {
    engine::GameObject& copy = scene().Instantiate(source->gameObject());
    // The copy carries the source's name, because bones are looked up by name and path.
    copy.setName(source->gameObject().name());
    AdditionalBone* bone = copy.GetComponent<AdditionalBone>();
    if (!bone) continue;
    bone->Build(rootTransform);
    added.emplace_back(bone);
  }
  addBoneCache_[type] = std::move(added);
  // Bones of the other part types are updated too, since the skeleton they are attached to has
  // just changed.
  for (const auto& [partsType, list] : addBoneCache_)
    for (const auto& ref : list)
      if (AdditionalBone* bone = ref.get()) bone->OnUpdateAddBones(rootTransform);
}

void PartsController::WireColliders(const std::vector<SpringBonePathDataSet>& list) {
  for (const auto& entry : list) {
    auto set = colliderDataDict_.find(entry.rootBoneType);
    // The range check covers a collider vector that has become shorter since Build took the
    // indices.
    if (set == colliderDataDict_.end() || set->second >= springBoneColliders.size()) continue;
    const ColliderSetData& colliders = springBoneColliders[set->second];
    for (const auto& path : entry.springBoneObjPaths) {
      // The path starts at this component's own object. A path that leads nowhere, or to an object
      // without a spring bone, is skipped without a message.
      engine::Transform* t = transform().Find(path);
      engine::SpringBone* bone = t ? t->gameObject().GetComponent<engine::SpringBone>() : nullptr;
      if (!bone) continue;
      // The component keeps a list of its own: the set's colliders are added once each, so that
      // repeated wiring neither grows the list nor changes the avatar's authored set.
      for (const auto& collider : colliders.springBoneColliders)
        if (std::find(bone->colliders.begin(), bone->colliders.end(), collider) == bone->colliders.end())
          bone->colliders.push_back(collider);
    }
  }
}

}  // namespace avs
