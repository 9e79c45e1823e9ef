#pragma once
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/AnimationCurve.h"

namespace engine {

// A curve made ready for sampling every frame. Prepare() (which allocates) normalises a rotation
// curve's keys and turns them by an optional rest rotation (rest * key, what a humanoid clip plays
// on top of), turns each segment's far key to its near key's side and keeps the segment's angle, so
// Sample() spends no inverse cosine and evaluates its two sines as short polynomials. Sample() does
// not allocate; it keeps the last segment it used and looks at it and the next one first, so a clip
// played forward finds its keys without a search. A curve whose keys all hold one value reads that
// value without interpolating.
//
// A rotation sample equals normalize(rest * normalize(curve.Sample(time))), the curve's keys taken
// at unit length, to float rounding (the tests hold it to 1e-6 per component; it measures 2.4e-7);
// other properties sample exactly as AnimationCurve does.
class CurveSampler {
 public:
  // The curve must outlive the sampler and keep its keys while prepared.
  void Prepare(const AnimationCurve& curve, const glm::quat& rest = glm::quat(1, 0, 0, 0));
  // Writes stride() floats to `out` (a rotation as x, y, z, w); false (out untouched) for a curve
  // without keys or a sampler never prepared.
  bool Sample(float time, float* out);
  bool constant() const { return constant_; }

 private:
  struct Segment {
    glm::quat to;     // the far key, on the near key's side
    float angle = 0;  // between the two keys; 0: interpolated linearly (keys almost equal)
    float inverseSine = 0;
  };
  int SegmentAt(float time);  // lo with times[lo] <= time < times[lo + 1]
  void Key(int key, float* out) const;

  const AnimationCurve* curve_ = nullptr;
  int keys_ = 0;
  int stride_ = 1;
  bool rotation_ = false;
  bool constant_ = false;
  int cursor_ = 0;
  std::vector<glm::quat> rotations_;  // prepared rotation keys
  std::vector<Segment> segments_;     // rotation curves: one per pair of neighbouring keys
};

}  // namespace engine
