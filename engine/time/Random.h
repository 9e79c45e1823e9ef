#pragma once
#include <cstdint>
#include <random>

namespace engine {

// The one random source of a scene; seedable so runs repeat.
class Random {
 public:
  explicit Random(uint32_t seed = 20261223) : engine_(seed) {}
  void Seed(uint32_t seed) { engine_.seed(seed); }
  // [min, max] for floats.
  float Range(float min, float max) { return std::uniform_real_distribution<float>(min, max)(engine_); }
  // [min, max) for integers; min when the range is empty.
  int Range(int min, int max) { return max <= min ? min : std::uniform_int_distribution<int>(min, max - 1)(engine_); }
  float value() { return Range(0.0f, 1.0f); }

 private:
  std::mt19937 engine_;
};

}  // namespace engine
