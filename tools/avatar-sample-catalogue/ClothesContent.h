#pragma once
#include <string>

#include "tools/avatar-sample-catalogue/CatalogueContent.h"
#include "tools/avatar-sample-catalogue/PartModel.h"

namespace avs {

// The body and the garments, each in the renderer object the clothes assembly copies onto:
// "mesh_body", "mesh_tops", "mesh_bottoms", "mesh_setup", "mesh_socks", "mesh_shoes". Garments with
// loose parts bring bone chains under the skeleton's extra-bone roots: tops under "topshem_root",
// skirts under "skirt_root", ties under "tie_root" (sets may use all of them).
class ClothesContent {
 public:
  static void Add(CatalogueContent& content);

  // The garment's bones, added to `skeleton` before its model is built. `type` is a catalogue type
  // ("tops", "bottoms", "setup", ...).
  static void AddBones(HumanoidSkeleton& skeleton, const std::string& type, char gender, int number);
  static void AddBody(PartModel& model, int number, int variation);
  static void AddGarment(PartModel& model, const std::string& type, char gender, int number, int variation);
};

}  // namespace avs
