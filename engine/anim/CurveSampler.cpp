/*
 * Samples an animation curve through data worked out beforehand. Prepare must run first: it stores
 * a pointer to the curve, spots constant curves and, for rotations, builds its own keys and
 * per-segment angles. Sample then clamps to the first or last key, asks SegmentAt for the segment
 * around the time, and steps, blends linearly or slerps. The segment cursor is shared state that
 * Sample writes, so one sampler must not be used by two threads at once.
 */
#include "engine/anim/CurveSampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// sin(x) for x in [0, pi/2], the Taylor series to x^11: the first term left out is below 6e-9
// there, under a float's rounding at 1.
float Sine(float x) {
  const float x2 = x * x;
  return x * (1.0f + x2 * (-1.0f / 6 +
                           x2 * (1.0f / 120 + x2 * (-1.0f / 5040 + x2 * (1.0f / 362880 + x2 * (-1.0f / 39916800))))));
}

}  // namespace

void CurveSampler::Prepare(const AnimationCurve& curve, const glm::quat& rest) {
  curve_ = &curve;
  keys_ = std::max(0, curve.keyCount());
  stride_ = curve.stride();
  rotation_ = curve.property == AnimationCurve::Property::Rotation;
  cursor_ = 0;
  rotations_.clear();
  segments_.clear();
  const float* v = curve.values.data();
  constant_ = keys_ > 0;
  // Compares the raw keys with the first one, float by float; a single key counts as constant, no
  // keys do not.
  for (int k = 1; k < keys_ && constant_; ++k) constant_ = std::equal(v, v + stride_, v + k * stride_);
  if (!rotation_) return;
  rotations_.reserve(size_t(keys_));
  for (int k = 0; k < keys_; ++k) {
    const float* q = v + k * 4;
    // The curve stores x, y, z, w, but this glm constructor takes w first.
    rotations_.push_back(glm::normalize(rest * glm::normalize(glm::quat(q[3], q[0], q[1], q[2]))));
  }
  // Sample returns the first key of a constant curve before it would read a segment.
  if (constant_) return;
  segments_.reserve(size_t(std::max(keys_ - 1, 0)));
  for (int k = 0; k + 1 < keys_; ++k) {
    const glm::quat& a = rotations_[size_t(k)];
    Segment s;
    // The short way round, and a straight line where the keys are too close for an angle, as
    // glm::slerp decides.
    s.to = glm::dot(a, rotations_[size_t(k) + 1]) < 0 ? -rotations_[size_t(k) + 1] : rotations_[size_t(k) + 1];
    if (glm::dot(a, s.to) <= 1 - std::numeric_limits<float>::epsilon()) {
      // The angle from the chord and the sum: accurate at every angle, where acos of the dot
      // loses half its digits near 0.
      double chord = 0, sum = 0;
      for (int i = 0; i < 4; ++i) {
        const double d = double(a[i]) - double(s.to[i]), p = double(a[i]) + double(s.to[i]);
        chord += d * d, sum += p * p;
      }
      // For unit quaternions at angle t, the chord is 2 sin(t/2) and the sum 2 cos(t/2). At 60
      // degrees they are 1 and 1.732, atan2 gives 30 and doubling gives 60. The sign flip above
      // keeps t within 90 degrees, the range Sine is made for.
      const double angle = 2 * std::atan2(std::sqrt(chord), std::sqrt(sum));
      s.angle = float(angle);
      s.inverseSine = float(1 / std::sin(angle));
    }
    segments_.push_back(s);
  }
}

void CurveSampler::Key(int key, float* out) const {
  if (rotation_) {
    const glm::quat& q = rotations_[size_t(key)];
    out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
  } else {
    std::copy_n(curve_->values.data() + key * stride_, stride_, out);
  }
}

int CurveSampler::SegmentAt(float time) {
  const std::vector<float>& times = curve_->times;
  for (int c = cursor_; c < cursor_ + 2 && c + 1 < keys_; ++c)
    if (times[size_t(c)] <= time && time < times[size_t(c) + 1]) return cursor_ = c;
  // Sample has already handled times outside the keys, so the first later key is neither key 0 nor
  // past the end. With keys at 0, 1 and 2, time 1 finds key 2 and gives segment 1.
  const int hi = int(std::upper_bound(times.begin(), times.begin() + keys_, time) - times.begin());
  return cursor_ = hi - 1;
}

bool CurveSampler::Sample(float time, float* out) {
  if (keys_ <= 0) return false;
  const std::vector<float>& times = curve_->times;
  // Written as a negation so that a NaN time also lands on the first key.
  if (constant_ || keys_ == 1 || !(time > times[0])) {
    Key(0, out);
    return true;
  }
  if (time >= times[size_t(keys_ - 1)]) {
    Key(keys_ - 1, out);
    return true;
  }
  const int lo = SegmentAt(time);
  if (curve_->interpolation == AnimationCurve::Interpolation::Step) {
    Key(lo, out);
    return true;
  }
  const float span = times[size_t(lo) + 1] - times[size_t(lo)];
  const float u = span > 0 ? (time - times[size_t(lo)]) / span : 0.0f;
  if (rotation_) {
    const Segment& s = segments_[size_t(lo)];
    float wa = 1 - u, wb = u;
    // Slerp weights, sin((1 - u)t) / sin(t) and sin(ut) / sin(t): at 90 degrees and u = 0.5 both
    // are about 0.707. With angle 0 the linear weights stay.
    if (s.angle > 0) wa = Sine(wa * s.angle) * s.inverseSine, wb = Sine(u * s.angle) * s.inverseSine;
    const glm::quat q = rotations_[size_t(lo)] * wa + s.to * wb;
    out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
    return true;
  }
  const float* a = curve_->values.data() + lo * stride_;
  const float* b = a + stride_;
  for (int i = 0; i < stride_; ++i) out[i] = a[i] + (b[i] - a[i]) * u;
  return true;
}

}  // namespace engine
