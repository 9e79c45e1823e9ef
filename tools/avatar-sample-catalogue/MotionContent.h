#pragma once
#include <string>

#include "tools/avatar-sample-catalogue/CatalogueContent.h"
#include "tools/avatar-sample-catalogue/CatalogueNaming.h"
#include "tools/avatar-sample-catalogue/PartModel.h"

namespace avs {

// The motions: humanoid clips (idles with breathing in female and male and persona variants, a
// wave, a goodbye, a nod, a bow, surprise, sweet and excite motions with facial events, numbered
// poses, game and karaoke holds, finger layers), one controller per gender and play mode, the
// trigger table, the phone and microphone props, and the lazily loaded play and persona assets.
class MotionContent {
 public:
  // Into the common bundle, plus the lazy "motion_play" and "motion_persona" bundles.
  static void Add(CatalogueContent& content);
  // What the common asset refers to: entry names.
  static const char* InitialController() { return "f_stand.json"; }
  // The photo-booth controllers' idle: the placeholder clip that a booth place's pose replaces.
  static constexpr const char* kBoothPlaceholder = "photobooth_adhoc.json";
  // The avatar model's animator and animator controller (humanoid map "humanoid.json").
  static void AvatarModel(PartModel& model);
  // A garment whose skirt wants its own idle gets an overrider (and the clip in its bundle).
  static void Garment(CatalogueContent& content, PartModel& model, const std::string& type,
                      const CatalogueNaming::Part& part, bool addClip);
};

}  // namespace avs
