#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/CurveSampler.h"
#include "engine/math/Euler.h"

using namespace engine;
using P = AnimationCurve::Property;

namespace {

AnimationCurve Rotations(const std::vector<glm::quat>& keys, std::vector<float> times = {}) {
  AnimationCurve c;
  c.property = P::Rotation;
  for (size_t k = 0; k < keys.size(); ++k) {
    c.times.push_back(times.empty() ? float(k) * 0.5f : times[k]);
    c.values.insert(c.values.end(), {keys[k].x, keys[k].y, keys[k].z, keys[k].w});
  }
  return c;
}

glm::quat Euler(float x, float y, float z) { return QuatFromEuler({x, y, z}); }

// The curve's own sample (of its keys made unit length), normalised and turned by the rest.
void Reference(AnimationCurve c, const glm::quat& rest, float time, float* out) {
  if (c.property == P::Rotation)
    for (size_t k = 0; k + 4 <= c.values.size(); k += 4) {
      const glm::quat q = glm::normalize(glm::quat(c.values[k + 3], c.values[k], c.values[k + 1], c.values[k + 2]));
      c.values[k] = q.x, c.values[k + 1] = q.y, c.values[k + 2] = q.z, c.values[k + 3] = q.w;
    }
  ASSERT_TRUE(c.Sample(time, out));
  if (c.property != P::Rotation) return;
  const glm::quat q = glm::normalize(rest * glm::normalize(glm::quat(out[3], out[0], out[1], out[2])));
  out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
}

}  // namespace

// Each curve is sampled forward in small steps, backward, and at random times (the cursor must
// never keep a stale segment), and at its keys and ends; every sample is held to the reference.
TEST(CurveSampler, MatchesTheCurveToRoundingAtEveryTime) {
  struct Case {
    std::string what;
    AnimationCurve curve;
    glm::quat rest{1, 0, 0, 0};
  };
  std::vector<Case> cases;
  cases.push_back({"small turns", Rotations({Euler(0, 0, 0), Euler(5, 2, 10), Euler(8, 4, 3)})});
  cases.push_back({"wide turns through the far side",
                   Rotations({Euler(0, 0, 0), Euler(0, 0, 170), Euler(30, 80, 350), Euler(-170, 10, 20)})});
  cases.push_back(
      {"a key with its sign flipped", Rotations({Euler(10, 20, 30), -Euler(10, 20, 30), Euler(10, 20, 31)})});
  cases.push_back({"keys too close for an angle",
                   Rotations({Euler(10, 20, 30), Euler(10, 20, 30.00001f), Euler(10, 20, 30.00002f)})});
  cases.push_back({"keys not of unit length",
                   Rotations({Euler(0, 40, 0) * 2.0f, Euler(0, -40, 20) * 0.5f, Euler(90, 0, 0) * 1.001f})});
  cases.push_back(
      {"uneven and repeated times",
       Rotations({Euler(0, 0, 0), Euler(0, 90, 0), Euler(0, 45, 45), Euler(60, 0, 0)}, {0, 0.1f, 0.1f, 2})});
  cases.push_back({"one value throughout", Rotations({Euler(3, 4, 5), Euler(3, 4, 5), Euler(3, 4, 5)})});
  cases.push_back(
      {"on top of a rest rotation", Rotations({Euler(0, 0, 0), Euler(20, 0, 0), Euler(20, 60, 0)}), Euler(-90, 30, 0)});
  Case stepped{"stepped", Rotations({Euler(0, 0, 0), Euler(20, 0, 0), Euler(20, 60, 0)}), Euler(0, 0, 45)};
  stepped.curve.interpolation = AnimationCurve::Interpolation::Step;
  cases.push_back(stepped);
  Case position{"positions", {}};
  position.curve.property = P::Position;
  position.curve.times = {0, 0.3f, 1.5f};
  position.curve.values = {0, 1, 2, 3, -4, 5, 0.5f, 0.25f, -1};
  cases.push_back(position);
  Case weight{"a weight, values short of the keys", {}};
  weight.curve.property = P::BlendShape;
  weight.curve.times = {0, 1, 2, 3};
  weight.curve.values = {0, 100, 40};
  cases.push_back(weight);

  std::mt19937 random(7);
  for (Case& c : cases) {
    CurveSampler sampler;
    sampler.Prepare(c.curve, c.rest);
    const float end = c.curve.times.back();
    std::vector<float> times = {-1, 0, end, end + 1, NAN};
    for (float t : c.curve.times) times.push_back(t);
    for (float t = -0.1f; t < end + 0.1f; t += 0.013f) times.push_back(t);
    for (float t = end + 0.1f; t > -0.1f; t -= 0.29f) times.push_back(t);
    std::uniform_real_distribution<float> any(-0.2f, end + 0.2f);
    for (int i = 0; i < 300; ++i) times.push_back(any(random));
    const int stride = c.curve.stride();
    float worst = 0;
    for (float t : times) {
      float expected[4] = {}, got[4] = {};
      Reference(c.curve, c.rest, t, expected);
      ASSERT_TRUE(sampler.Sample(t, got)) << c.what;
      for (int i = 0; i < stride; ++i) {
        if (c.curve.property != P::Rotation) {
          EXPECT_EQ(got[i], expected[i]) << c.what << " at " << t;
        }
        worst = std::max(worst, std::abs(got[i] - expected[i]));
      }
    }
    EXPECT_LT(worst, 1e-6f) << c.what;
  }
  EXPECT_FALSE(CurveSampler().Sample(0, nullptr));
  AnimationCurve empty;
  CurveSampler none;
  none.Prepare(empty);
  float out = 7;
  EXPECT_FALSE(none.Sample(0, &out));
  EXPECT_EQ(out, 7);
}
