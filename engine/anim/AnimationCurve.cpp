/*
 * Samples one keyframed channel at a given time. The property sets how many floats a key has,
 * keyCount limits the keys to those with complete values, and Sample finds the two keys around the
 * time and steps or interpolates between them.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

namespace engine {

const TypeInfo& AnimationCurve::StaticType() {
  static const TypeInfo t = TypeBuilder<AnimationCurve>("AnimationCurve")
                                .Field("target", &AnimationCurve::target)
                                .Field("property", &AnimationCurve::property)
                                .Field("name", &AnimationCurve::name)
                                .Field("interpolation", &AnimationCurve::interpolation)
                                .Field("times", &AnimationCurve::times)
                                .Field("values", &AnimationCurve::values)
                                .Build();
  return t;
}

int AnimationCurve::StrideOf(Property property) {
  switch (property) {
    case Property::Rotation: return 4;
    case Property::Position:
    case Property::Scale: return 3;
    default: return 1;
  }
}

int AnimationCurve::keyCount() const {
  // Three times with eight position values give min(3, 8 / 3) = 2 keys, so Sample does not read
  // past either list.
  return int(std::min(times.size(), values.size() / size_t(stride())));
}

bool AnimationCurve::Sample(float time, float* out) const {
  const int n = keyCount();
  if (n <= 0) return false;
  const int s = stride();
  const float* v = values.data();
  auto copy = [&](int key) { std::copy_n(v + key * s, s, out); };
  // Written as a negation so that a NaN time also lands on the first key.
  if (n == 1 || !(time > times[0])) {
    copy(0);
    return true;
  }
  if (time >= times[size_t(n - 1)]) {
    copy(n - 1);
    return true;
  }
  // First key after `time`: times[hi - 1] <= time < times[hi].
  const int hi = int(std::upper_bound(times.begin(), times.begin() + n, time) - times.begin());
  const int lo = hi - 1;
  if (interpolation == Interpolation::Step) {
    copy(lo);
    return true;
  }
  const float span = times[size_t(hi)] - times[size_t(lo)];
  // Keys at 1 s and 3 s sampled at 1.5 s give u = 0.25.
  const float u = span > 0 ? (time - times[size_t(lo)]) / span : 0.0f;
  const float* a = v + lo * s;
  const float* b = v + hi * s;
  if (property == Property::Rotation) {
    // The glm constructor takes w first, while the keys store x, y, z, w.
    const glm::quat qa(a[3], a[0], a[1], a[2]), qb(b[3], b[0], b[1], b[2]);
    const glm::quat q = glm::slerp(qa, qb, u);  // glm::slerp takes the short way
    out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
  } else {
    for (int i = 0; i < s; ++i) out[i] = a[i] + (b[i] - a[i]) * u;
  }
  return true;
}

}  // namespace engine
