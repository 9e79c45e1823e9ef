/*
 * Rebuilds the list of bone names from the skinned mesh renderer on its own object, leaving the
 * list empty when there is none.
 */
#include "checker/BoneChecker.h"

#include "engine/core/GameObject.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace avs {

void BoneChecker::Read() {
  bones.clear();
  const auto* skin = gameObject().GetComponent<engine::SkinnedMeshRenderer>();
  if (!skin) return;
  for (const auto& bone : skin->bones) {
    const engine::Transform* t = bone.get();
    bones.push_back(t ? t->gameObject().name() : "(missing)");
  }
}

}  // namespace avs
