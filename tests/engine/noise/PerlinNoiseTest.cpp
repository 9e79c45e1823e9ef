/*
 * Samples PerlinNoise along a line and at awkward inputs, checking range, repeatability,
 * smoothness and spread.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/noise/PerlinNoise.h"

namespace engine {
namespace {

TEST(PerlinNoise, DeterministicSmoothAndInTheUnitRange) {
  // The extremes start at the opposite ends of the range, and previous starts at the first sample,
  // so the first step is 0.
  float lo = 1, hi = 0, previous = PerlinNoise::Noise(-50, 0.37f);
  float largestStep = 0;
  for (int i = 0; i <= 20000; ++i) {
    // Covers -50 to 50 in steps of 0.005, crossing zero.
    const float x = -50.0f + i * 0.005f;
    const float v = PerlinNoise::Noise(x, 0.37f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    EXPECT_EQ(v, PerlinNoise::Noise(x, 0.37f));
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    largestStep = std::max(largestStep, std::abs(v - previous));
    previous = v;
  }
  EXPECT_LT(largestStep, 0.02f);  // no jumps between neighbouring samples
  EXPECT_LT(lo, 0.3f);            // it really varies around its middle
  EXPECT_GT(hi, 0.7f);
  // Lattice points are the middle value; different rows differ.
  EXPECT_FLOAT_EQ(PerlinNoise::Noise(3, 7), 0.5f);
  EXPECT_NE(PerlinNoise::Noise(1.3f, 0.2f), PerlinNoise::Noise(1.3f, 5.6f));
}

TEST(PerlinNoise, ExtremeInputsStayInRange) {
  const float inf = std::numeric_limits<float>::infinity();
  for (float x : {std::nanf(""), inf, -inf}) EXPECT_EQ(PerlinNoise::Noise(x, 0), 0.5f);
  // 1e30 is far beyond any integer type, and 16777217 is 2^24 + 1, which a float rounds to
  // 16777216.
  for (float x : {1e30f, -1e30f, 16777217.0f, -0.0001f}) {
    const float v = PerlinNoise::Noise(x, x);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

}  // namespace
}  // namespace engine
