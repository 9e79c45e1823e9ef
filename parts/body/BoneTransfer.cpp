/*
 * Points skinned meshes at the bones of a source mesh, matching by object name, and then destroys
 * the object named for removal. Start runs this once when the flag asks for it; Build can also be
 * called directly and ignores the flag.
 */
#include "parts/body/BoneTransfer.h"

#include "engine/core/GameObject.h"
#include "common/Utility.h"

namespace avs {

const engine::TypeInfo& BoneTransfer::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<BoneTransfer>("BoneTransfer")
                                        .Base<engine::Behaviour>()
                                        .Field("buildOnAwake", &BoneTransfer::buildOnAwake)
                                        .Field("source", &BoneTransfer::source)
                                        .Field("destinations", &BoneTransfer::destinations)
                                        .Field("destroyTarget", &BoneTransfer::destroyTarget)
                                        .Build();
  return t;
}

void BoneTransfer::Start() {
  if (!buildOnAwake) return;
  // Cleared before building, so a further Start on this component does nothing.
  buildOnAwake = false;
  Build();
}

void BoneTransfer::Build() {
  const engine::SkinnedMeshRenderer* from = source.get();
  // Returns the first source bone with the same name, so when the source has duplicates the
  // earlier one in its list wins.
  auto named = [&](const engine::Transform* like) -> engine::Transform* {
    if (!from || !like) return nullptr;
    for (const auto& bone : from->bones)
      if (engine::Transform* b = bone.get(); b && b->gameObject().name() == like->gameObject().name()) return b;
    return nullptr;
  };
  for (const auto& ref : destinations) {
    engine::SkinnedMeshRenderer* d = ref.get();
    if (!d) continue;
    std::vector<engine::Ref<engine::Transform>> bones;
    bones.reserve(d->bones.size());
    // Skin weights refer to bones by position in this list, so the new list keeps the old length
    // and order. A bone without a match becomes a null entry instead of being dropped, which would
    // shift every later index.
    for (const auto& bone : d->bones) bones.emplace_back(named(bone.get()));
    d->bones = std::move(bones);
    d->rootBone = named(d->rootBone.get());
  }
  // Comes last because the lookups above read names from the old bones, which may lie below this
  // object.
  if (engine::GameObject* target = destroyTarget.get()) Utility::DestroyWithSafeName(*target);
}

}  // namespace avs
