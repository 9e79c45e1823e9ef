#pragma once
#include <string_view>
#include <vector>

namespace avs {

// The kinds of part an avatar description can name.
enum class PartsType {
  Head = 0, Eye = 1, Mouth = 2, Hair = 3, Body = 4, Tops = 5, Bottoms = 6, Set = 7, Accessory = 8,
  Nose = 9, FacePaint = 10, Brow = 11, Socks = 12, Shoes = 13, All = 14,
};

// The extra-bone roots of the skeleton.
enum class RootBoneType { Hair = 0, Hem = 1, Skirt = 2, Wing = 3, Tie = 4, Gene1 = 5, Gene2 = 6, Gene3 = 7 };

class PartsTypeUtil {
 public:
  // The part type of a description header word, ignoring case; anything unlisted is Body.
  static PartsType GetPartsType(std::string_view partsName);
  // Catalogue conventions (authoring; the assembly does not call them): the part type a garment
  // mesh object name stands for ("mesh_tops" Tops, ...; anything else Body), and the extra-bone
  // roots a part type brings.
  static PartsType GetTargetPartsType(std::string_view meshName);
  static std::vector<RootBoneType> GetExtraBoneTypes(PartsType partsType);
};

class RootBoneTypeUtil {
 public:
  // The path of the skeleton's root of that type below the avatar's model root; empty for an
  // unknown value.
  static std::string_view GetExtraBoneName(RootBoneType type);
};

}  // namespace avs
