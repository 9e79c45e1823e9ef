#pragma once
#include "tools/avatar-sample-catalogue/CatalogueContent.h"
#include "tools/avatar-sample-catalogue/PartModel.h"

namespace avs {

// Hair parts ("mesh_hair"): a cap over the head, front bangs drawn over the brows, and strands that
// hang from bone chains under the skeleton's hair root ("hair_root/hair_back_1/hair_back_2/...",
// plain transforms for the secondary motion to drive), plus two ornament points where accessories
// may sit ("hair_root/hair_ornament/ornament_0", ".../ornament_1").
class HairContent {
 public:
  static void Add(CatalogueContent& content);

  // The style's bones, added to `skeleton` before its model is built.
  static void AddBones(HumanoidSkeleton& skeleton, char gender, int number);
  static void AddHair(PartModel& model, char gender, int number);
};

}  // namespace avs
