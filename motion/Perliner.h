#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/TypeInfo.h"
#include "engine/time/Random.h"

namespace avs {

// Smooth per-axis noise for idle sways, on two-dimensional Perlin noise: time runs along one axis,
// the seed picks the row.
struct Perliner {
  struct Perlin {
    ENGINE_RECORD(Perlin)
    glm::vec3 freq{1, 1, 1};
    glm::vec3 scale{1, 1, 1};
    glm::vec3 seed{0, 0, 0};

    void Init(const glm::vec3& s) { seed = s; }
    // Per axis a: (P(freq.a * t, seed.a) - 0.5) * scale.a.
    glm::vec3 Noise(float t) const;
  };

  // The sum of several sources, times `scale`.
  struct Combinator {
    ENGINE_RECORD(Combinator)
    std::vector<Perlin> perlins;
    float scale = 1;

    // One seed per source, each component uniform in [0, 1].
    std::vector<glm::vec3> GetRandomSeeds(engine::Random& random) const;
    // Source i takes seed i (extra seeds are ignored, missing ones keep the source's seed).
    void Init(const std::vector<glm::vec3>& seeds);
    glm::vec3 Noise(float t) const;
  };
};

}  // namespace avs
