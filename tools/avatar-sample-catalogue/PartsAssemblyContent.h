#pragma once
#include <string>

#include "tools/avatar-sample-catalogue/CatalogueContent.h"
#include "tools/avatar-sample-catalogue/CatalogueNaming.h"
#include "tools/avatar-sample-catalogue/PartModel.h"

namespace avs {

// The components and data assets the parts assembly reads, added to models whose meshes and bones
// the other content files made:
// - the avatar models: parts controller with its extra-bone roots and collider sets, shape shifter,
//   head, eyes, mouth, hair, clothes (with bust bones and presets), palette, accessory controller,
//   attach points, the empty accessory, a removable tie root, and the face-control address books
//   ("faceshapes.json", "eyeemotions.json", "eyeblinks.json", "mouthemotions.json", "mouthopens.json");
// - head and face parts: face shapes, index tables, textures;
// - hair: copy point, spring-bone chains wired to the head collider, ornament points;
// - garments: copy points (hem, skirt, tie), spring-bone chains, routing, set-up settings with bust
//   presets and hair reshapes;
// - accessories: every kind, caps on ornaments, the scarf's chain and an avatar selector.
class PartsAssemblyContent {
 public:
  static void AvatarModel(CatalogueContent& content, const std::string& bundle, PartModel& model, char gender);
  // `type` is a catalogue type ("head", "eye", "mouth", "nose", "brow", "facepaint", "hair",
  // "body", "tops", "bottoms", "setup", "socks", "shoes").
  static void Part(PartModel& model, const std::string& type, const CatalogueNaming::Part& part, int variation);
  // `kind` is an accessory kind of the catalogue ("cap", "glasses", "neck", "pet", "wings", "none").
  static void Accessory(engine::GameObject& root, const std::string& kind, const CatalogueNaming::Part& part, int variation);
};

}  // namespace avs
