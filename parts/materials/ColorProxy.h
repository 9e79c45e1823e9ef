#pragma once
#include <vector>

#include "engine/core/TypeInfo.h"
#include "parts/materials/ColorUnit.h"

namespace avs {

// One palette entry: the colours it writes; the first unit is the one host colours are matched to.
struct ColorProxy {
  ENGINE_RECORD(ColorProxy)
  std::vector<ColorUnit> units;
  const ColorUnit* primaryUnit() const { return units.empty() ? nullptr : &units.front(); }
};

}  // namespace avs
