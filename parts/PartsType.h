#pragma once
#include <string_view>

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
};

}  // namespace avs
