#pragma once
#include <glm/common.hpp>
#include <glm/vec3.hpp>

namespace engine {

// Axis-aligned box. An empty box has min > max.
struct Bounds {
  glm::vec3 min{1e30f};
  glm::vec3 max{-1e30f};

  bool empty() const { return min.x > max.x; }
  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 size() const { return empty() ? glm::vec3(0) : max - min; }
  void Encapsulate(const glm::vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
};

}  // namespace engine
