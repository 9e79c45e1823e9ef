#pragma once

namespace avs {

// The kinds of accessory.
enum class AccessoryType { None = 0, Glasses = 1, Cap = 2, Scarf = 3, Wings = 4, Pet = 5, All = 6 };

}  // namespace avs
