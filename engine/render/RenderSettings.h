#pragma once
#include "engine/math/Color.h"

namespace engine {

// Scene-wide lighting values that no component carries.
struct RenderSettings {
  // Added to every lit material (times its base colour).
  Color ambientLight{0.25f, 0.25f, 0.25f, 1};

  static RenderSettings& Current() {
    static RenderSettings settings;
    return settings;
  }
};

}  // namespace engine
