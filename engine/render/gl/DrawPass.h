#pragma once
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/math/Color.h"
#include "engine/render/DrawItem.h"

namespace engine {

class GpuTarget;

// What every draw of one camera shares.
struct FrameConstants {
  glm::mat4 view, proj, viewProj;
  glm::vec3 cameraPos;
  glm::vec3 lightDir{0, 1, 0};  // towards the light
  glm::vec3 lightColor{0};
  glm::vec3 ambient{0};
  glm::vec2 viewport;
};

// How a pass starts: clear colour and depth, depth only, or nothing.
struct ClearMode {
  bool color = true;
  bool depth = true;
  Color background;
};

// Draws sorted items into `target` in list order (MToon outlines right after their item). A GL
// error on the way is left for the read-back of `target` to report.
void DrawPass(const std::vector<DrawItem>& items, const FrameConstants& frame, const ClearMode& clear,
              GpuTarget& target);

}  // namespace engine
