#pragma once
#include "engine/math/Color.h"

namespace avs {

// The catalogue's colours, picked by a part's model number and variation (fixed tables, so every
// run makes the same content).
struct Palette {
  static engine::Color Skin(int index);
  static engine::Color Hair(int index);
  static engine::Color Cloth(int index);
  static engine::Color Accent(int index);
  static engine::Color Iris(int index);
  // A stable index from a model number and variation.
  static int Pick(int number, int variation) { return number * 3 + variation * 5; }
};

}  // namespace avs
