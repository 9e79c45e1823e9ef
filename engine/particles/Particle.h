#pragma once
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

// One live particle, in the system's simulation space.
struct Particle {
  glm::vec3 position{0};
  glm::vec3 velocity{0};
  float age = 0;
  float lifetime = 1;
  float size = 0.1f;   // start size, before size over lifetime
  glm::vec4 color{1};  // current colour (start colour x colour over lifetime)
  float currentSize = 0.1f;
};

}  // namespace engine
