/*
 * Maps between the words, mesh names, part types and skeleton paths used when an avatar is put
 * together. Every function is a pure lookup over fixed tables or switches, with a defined result
 * for input that is not listed: Body, an empty list or an empty path.
 */
#include "common/PartsType.h"

#include "engine/text/Text.h"

namespace avs {

PartsType PartsTypeUtil::GetPartsType(std::string_view partsName) {
  struct Word {
    std::string_view word;
    PartsType type;
  };
  // PartsType::All has no word here, so no header word can produce it.
  static constexpr Word words[] = {
      {"hair", PartsType::Hair}, {"tops", PartsType::Tops},   {"bottoms", PartsType::Bottoms},
      {"head", PartsType::Head}, {"eye", PartsType::Eye},     {"mouth", PartsType::Mouth},
      {"body", PartsType::Body}, {"set", PartsType::Set},     {"nose", PartsType::Nose},
      {"brow", PartsType::Brow}, {"facepaint", PartsType::FacePaint}, {"accessory", PartsType::Accessory},
      {"socks", PartsType::Socks}, {"shoes", PartsType::Shoes},
  };
  for (const auto& w : words)
    if (engine::text::EqualsIgnoreCase(partsName, w.word)) return w.type;
  // The same result as for the word "body", so a caller cannot tell an unknown word from that one.
  return PartsType::Body;
}

}  // namespace avs

namespace avs {

// Unlike GetPartsType this compares case exactly: "mesh_tops" gives Tops, "Mesh_Tops" gives Body.
PartsType PartsTypeUtil::GetTargetPartsType(std::string_view meshName) {
  if (meshName == "mesh_bottoms") return PartsType::Bottoms;
  if (meshName == "mesh_hair") return PartsType::Hair;
  if (meshName == "mesh_setup") return PartsType::Set;
  if (meshName == "mesh_tops") return PartsType::Tops;
  return PartsType::Body;
}

std::vector<RootBoneType> PartsTypeUtil::GetExtraBoneTypes(PartsType partsType) {
  switch (partsType) {
    case PartsType::Hair: return {RootBoneType::Hair};
    case PartsType::Tops: return {RootBoneType::Hem};
    case PartsType::Bottoms: return {RootBoneType::Skirt};
    // A set stands in for both tops and bottoms, so it brings the roots of each, and the wing and
    // tie roots besides.
    case PartsType::Set: return {RootBoneType::Hem, RootBoneType::Skirt, RootBoneType::Wing, RootBoneType::Tie};
    default: return {};
  }
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view RootBoneTypeUtil::GetExtraBoneName(RootBoneType type) {
  switch (type) {
    case RootBoneType::Hair: return "root/hips/spine/spine_1/spine_2/neck/head/hair_root";
    case RootBoneType::Hem: return "root/hips/topshem_root";
    case RootBoneType::Skirt: return "root/hips/skirt_root";
    case RootBoneType::Wing: return "root/hips/spine/spine_1/spine_2/wing_root";
    case RootBoneType::Tie: return "root/hips/spine/spine_1/spine_2/tie_root";
    case RootBoneType::Gene1: return "root/hips/gene1";
    case RootBoneType::Gene2: return "root/hips/spine/spine_1/spine_2/gene2";
    case RootBoneType::Gene3: return "root/hips/spine/gene3";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return {};
}

}  // namespace avs
