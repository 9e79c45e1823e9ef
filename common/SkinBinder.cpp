/*
 * Moves skinned meshes from part templates to an avatar and rebinds them to the avatar's own bones
 * by object name. Copy hands over mesh and materials at once, then either binds the bones
 * immediately or, while held, queues their names. Bind later resolves the whole queue against one
 * name index. CopyAll pairs renderers by object name and feeds Copy, holding for its own length if
 * the caller did not.
 */
#include "common/SkinBinder.h"

#include <string_view>
#include <unordered_map>

#include "engine/log/Debug.h"

namespace avs {

namespace {

using NameIndex = std::unordered_map<std::string_view, engine::Transform*>;

// The first object of each name below `root`, depth-first pre-order, inactive ones included.
NameIndex IndexNames(engine::GameObject& root) {
  // The keys are views of the objects' own names, so an index must not outlive a rename or the
  // destruction of an object. emplace keeps the existing entry, which makes the first object of a
  // duplicated name win.
  NameIndex index;
  root.Visit(true, [&](engine::GameObject& go) {
    index.emplace(go.name(), &go.transform());
    return true;
  });
  return index;
}

template <class Names>
void BindBones(const NameIndex& index, const Names& names, engine::SkinnedMeshRenderer& target) {
  std::vector<engine::Ref<engine::Transform>> bones;
  bones.reserve(names.size());
  for (const auto& name : names) {
    // A missing or unfound bone still adds an empty entry: the mesh's skin weights refer to bones
    // by position, so dropping one would shift all that follow.
    auto it = name ? index.find(*name) : index.end();
    bones.emplace_back(it == index.end() ? nullptr : it->second);
  }
  // Without a bone of that name among the new ones, the target keeps its present root bone.
  if (const engine::Transform* present = target.rootBone.get()) {
    const std::string& name = present->gameObject().name();
    for (const auto& bone : bones)
      if (engine::Transform* b = bone.get(); b && b->gameObject().name() == name) {
        target.rootBone = bone;
        break;
      }
  }
  target.bones = std::move(bones);
}

// The names of a source's bones, as optional strings (null for a missing bone).
std::vector<const std::string*> BoneNames(const engine::SkinnedMeshRenderer& source) {
  // The pointers refer to the objects' names and are valid only while the source's bones live.
  std::vector<const std::string*> names;
  names.reserve(source.bones.size());
  for (const auto& bone : source.bones) {
    const engine::Transform* b = bone.get();
    names.push_back(b ? &b->gameObject().name() : nullptr);
  }
  return names;
}

}  // namespace

void SkinBinder::Copy(engine::GameObject& root, const engine::SkinnedMeshRenderer* source,
                      engine::SkinnedMeshRenderer* target) {
  if (!source || !target) {
    engine::Debug::LogWarning(std::string("SkinBinder: no ") + (source ? "target" : "source") +
                              " skinned mesh; ignoring");
    return;
  }
  target->sharedMesh = source->sharedMesh;
  target->sharedMaterials = source->sharedMaterials;
  if (!held_) {
    BindBones(IndexNames(root), BoneNames(*source), *target);
    return;
  }
  // One root serves the whole queue, and the latest copy sets it, so a hold should cover a single
  // avatar.
  root_ = &root;
  Pending* entry = nullptr;
  for (Pending& p : pending_)
    if (p.target.get() == target) entry = &p;
  if (!entry) entry = &pending_.emplace_back(Pending{target, {}, {}});
  entry->bones.clear();
  entry->present.clear();
  for (const auto& bone : source->bones) {
    const engine::Transform* b = bone.get();
    // Names are copied, not pointed to, so the source may be gone by the time of Bind. The
    // separate flag tells a missing bone from one whose name is empty.
    entry->bones.push_back(b ? b->gameObject().name() : std::string());
    entry->present.push_back(b != nullptr);
  }
}

void SkinBinder::CopyAll(engine::GameObject& root, const std::vector<engine::Ref<engine::GameObject>>& sources,
                         const std::vector<engine::Ref<engine::GameObject>>& targets) {
  const bool wasHeld = held_;
  held_ = true;  // one index for all of them
  for (const auto& s : sources) {
    const engine::GameObject* from = s.get();
    if (!from) continue;
    for (const auto* skin : from->GetComponentsInChildren<engine::SkinnedMeshRenderer>(false)) {
      engine::SkinnedMeshRenderer* match = nullptr;
      // Targets are searched in list order and the first match ends the search.
      for (const auto& t : targets) {
        const engine::GameObject* to = t.get();
        if (!to) continue;
        for (auto* candidate : to->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
          if (candidate->gameObject().name() == skin->gameObject().name()) {
            match = candidate;
            break;
          }
        if (match) break;
      }
      if (match) Copy(root, skin, match);
    }
  }
  // When the caller was already holding, the queue is left for the caller's own Bind.
  if (!wasHeld) Bind();
}

void SkinBinder::Bind() {
  held_ = false;
  engine::GameObject* root = root_.get();
  if (root && !pending_.empty()) {
    const NameIndex index = IndexNames(*root);
    std::vector<const std::string*> names;
    for (const Pending& p : pending_) {
      engine::SkinnedMeshRenderer* target = p.target.get();
      // A renderer destroyed since its copy was queued.
      if (!target) continue;
      names.clear();
      for (size_t i = 0; i < p.bones.size(); ++i) names.push_back(p.present[i] ? &p.bones[i] : nullptr);
      BindBones(index, names, *target);
    }
  }
  // Cleared even if the root has gone, so stale entries cannot reach the next hold.
  pending_.clear();
  root_ = nullptr;
}

}  // namespace avs
