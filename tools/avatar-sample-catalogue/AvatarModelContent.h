#pragma once
#include <string>

#include "tools/avatar-sample-catalogue/CatalogueContent.h"
#include "tools/avatar-sample-catalogue/HumanoidSkeleton.h"

namespace avs {

class AvatarViewCoordinator;
class PartModel;

// The avatar model templates "avatar_f_model"/"Avatar.prefab" and "avatar_m_model"/"Avatar.prefab":
// the skeleton with every extra-bone root of the parts assembly ("root/hips/spine/spine_1/spine_2/
// neck/head/hair_root", "root/hips/topshem_root", "root/hips/skirt_root", ".../spine_2/wing_root",
// ".../spine_2/tie_root", "root/hips/gene1", ".../spine_2/gene2", "root/hips/spine/gene3"), the
// attach points of the accessories ("accessory_<point>/anchor_0"), the avatar's empty accessory
// ("none_c_0001_01"), one renderer per part slot with a default look, the Avatar component, and a
// data entry with the VRM humanoid bone map ("humanoid.json"), and the view coordinator with the
// camera views.
class AvatarModelContent {
 public:
  static void Add(CatalogueContent& content);

  // Builds an avatar model (gender 'f' or 'm') into a fresh model named `rootName`.
  static void Build(PartModel& model, char gender);
  // The skeleton of an avatar model: the humanoid bones plus the roots and default part bones.
  static HumanoidSkeleton Skeleton(char gender);
  // The camera view preset of the sample avatars.
  static void AddViewPreset(AvatarViewCoordinator& view);
};

}  // namespace avs
