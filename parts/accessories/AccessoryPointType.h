#pragma once
#include <string_view>

namespace avs {

// The attach points of an avatar. Descriptions name them in lower case: "eyefront", "headtop",
// "neckorigin", "spineback", "pet".
enum class AccessoryPointType { EyeFront = 0, HeadTop = 1, NeckOrigin = 2, SpineBack = 3, Pet = 4, All = 5 };

// The lower-case name of a point type; empty for All and unknown values.
std::string_view AccessoryPointName(AccessoryPointType type);

}  // namespace avs
