#include "engine/gltf/GltfFrame.h"

#include <utility>

namespace engine {

glm::mat4 GltfFrame::Matrix(const glm::mat4& m) {
  glm::mat4 r = m;
  // Row 2 and column 2 change sign; the element on both keeps its sign.
  for (int c = 0; c < 4; ++c) r[c][2] = -r[c][2];
  for (int row = 0; row < 4; ++row) r[2][row] = -r[2][row];
  return r;
}

void GltfFrame::FlipWinding(std::vector<uint32_t>& triangles) {
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) std::swap(triangles[i + 1], triangles[i + 2]);
}

}  // namespace engine
