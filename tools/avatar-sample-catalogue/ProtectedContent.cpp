/*
 * Builds a full avatar model in a local PartModel, removes up to three components from its root
 * and registers the remaining object as a prefab template.
 */
#include "tools/avatar-sample-catalogue/ProtectedContent.h"

#include "avatar/Avatar.h"
#include "engine/anim/Animator.h"
#include "motion/AvatarAnimatorController.h"
#include "engine/core/GameObject.h"
#include "tools/avatar-sample-catalogue/AvatarModelContent.h"
#include "tools/avatar-sample-catalogue/PartModel.h"

namespace avs {

void ProtectedContent::Add(CatalogueContent& content) {
  PartModel m("vrm_a_0001", AvatarModelContent::Skeleton('f'));
  AvatarModelContent::Build(m, 'f');
  // Each lookup is guarded, so a root without the component passes through unchanged. The removals
  // come before AddTemplate so that the root handed over already lacks them.
  if (auto* avatar = m.root().GetComponent<Avatar>()) m.scene().DestroyImmediate(*avatar);
  // A VRM avatar gets its animator when it is built.
  if (auto* anim = m.root().GetComponent<AvatarAnimatorController>()) m.scene().DestroyImmediate(*anim);
  if (auto* animator = m.root().GetComponent<engine::Animator>()) m.scene().DestroyImmediate(*animator);
  content.AddTemplate("vrm_a_0001", "vrm_a_0001.prefab", m.root());
}

}  // namespace avs
