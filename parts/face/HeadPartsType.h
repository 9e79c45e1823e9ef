#pragma once

namespace avs {

// What a part with an IHeadParts component is, for the face and clothes components.
enum class HeadPartsType { Head = 0, Eyes = 1, Mouth = 2, Nose = 3, FacePaint = 4, Brow = 5, Hair = 6, Clothes = 7 };

}  // namespace avs
