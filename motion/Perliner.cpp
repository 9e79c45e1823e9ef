/*
 * Adds several noise sources into one vector per time value, for use as an offset that swings
 * around zero. Drawing seeds and storing them are separate steps: GetRandomSeeds only returns a
 * list, and Init writes such a list into the sources. After that Noise depends on nothing but the
 * time and the stored fields, so equal seeds and settings repeat the same motion.
 */
#include "motion/Perliner.h"

#include "engine/noise/PerlinNoise.h"

namespace avs {

using engine::TypeBuilder;
using engine::TypeInfo;

const TypeInfo& Perliner::Perlin::StaticType() {
  static const TypeInfo t = TypeBuilder<Perlin>("Perliner.Perlin")
                                .Field("freq", &Perlin::freq)
                                .Field("scale", &Perlin::scale)
                                .Field("seed", &Perlin::seed)
                                .Build();
  return t;
}

const TypeInfo& Perliner::Combinator::StaticType() {
  static const TypeInfo t = TypeBuilder<Combinator>("Perliner.Combinator")
                                .Field("perlins", &Combinator::perlins)
                                .Field("scale", &Combinator::scale)
                                .Build();
  return t;
}

glm::vec3 Perliner::Perlin::Noise(float t) const {
  using engine::PerlinNoise;
  // Subtracting 0.5 centres the value on zero: with scale 2, a noise value of 0.75 gives 0.5 and
  // 0.25 gives -0.5.
  return {(PerlinNoise::Noise(freq.x * t, seed.x) - 0.5f) * scale.x, (PerlinNoise::Noise(freq.y * t, seed.y) - 0.5f) * scale.y,
          (PerlinNoise::Noise(freq.z * t, seed.z) - 0.5f) * scale.z};
}

std::vector<glm::vec3> Perliner::Combinator::GetRandomSeeds(engine::Random& random) const {
  std::vector<glm::vec3> seeds;
  seeds.reserve(perlins.size());
  for (size_t i = 0; i < perlins.size(); ++i) {
    // Declarators are evaluated left to right, so x, y and z take successive draws in a fixed
    // order; draws written as call arguments would have no set order.
    const float x = random.value(), y = random.value(), z = random.value();
    seeds.emplace_back(x, y, z);
  }
  return seeds;
}

void Perliner::Combinator::Init(const std::vector<glm::vec3>& seeds) {
  for (size_t i = 0; i < perlins.size() && i < seeds.size(); ++i) perlins[i].Init(seeds[i]);
}

glm::vec3 Perliner::Combinator::Noise(float t) const {
  // Stays zero when there are no sources.
  glm::vec3 sum(0);
  for (const Perlin& p : perlins) sum += p.Noise(t);
  return sum * scale;
}

}  // namespace avs
