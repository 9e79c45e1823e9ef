#pragma once
#include <string>

#include "engine/core/TypeInfo.h"
#include "engine/math/Color.h"

namespace avs {

// One colour of a palette entry: the material colour property `name` takes the colour code `code`
// (HTML hex; a missing "#" is added; anything unreadable is white).
struct ColorUnit {
  ENGINE_RECORD(ColorUnit)
  std::string name;
  std::string code;
  engine::Color color() const;
};

}  // namespace avs
