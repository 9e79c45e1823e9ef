#pragma once

namespace engine {

// Classic two-dimensional gradient noise (Perlin's improved noise on a fixed permutation table):
// smooth, the same value for the same input on every run and platform, zero-mean around 0.5.
// Noise(x, y) maps the raw value (about [-1, 1]) to [0, 1] and clamps it there, so callers that
// index or scale by it stay in range. Non-finite input gives 0.5.
class PerlinNoise {
 public:
  static float Noise(float x, float y);
};

}  // namespace engine
