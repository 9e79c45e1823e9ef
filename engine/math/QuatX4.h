#pragma once
#include <glm/gtc/quaternion.hpp>

#include "engine/math/Vec3x4.h"

namespace engine {

// Four quaternions, one per lane, stored as a structure of arrays. The operations are glm's, term
// for term, so every lane's result is the float glm's quaternion operation gives.
struct QuatX4 {
  Float4 w, x, y, z;

  static QuatX4 Splat(const glm::quat& q) {
    return {engine::Splat(q.w), engine::Splat(q.x), engine::Splat(q.y), engine::Splat(q.z)};
  }
  glm::quat lane(int i) const { return glm::quat(w[i], x[i], y[i], z[i]); }
  void setLane(int i, const glm::quat& q) {
    w[i] = q.w;
    x[i] = q.x;
    y[i] = q.y;
    z[i] = q.z;
  }

  friend QuatX4 operator*(const QuatX4& p, const QuatX4& q) {
    return {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z, p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x};
  }
  friend QuatX4 operator*(const QuatX4& q, Float4 s) { return {q.w * s, q.x * s, q.y * s, q.z * s}; }
  // Turns `v` by `q`.
  friend Vec3x4 operator*(const QuatX4& q, const Vec3x4& v) {
    const Vec3x4 axis{q.x, q.y, q.z};
    const Vec3x4 uv = Cross(axis, v);
    const Vec3x4 uuv = Cross(axis, uv);
    return v + (uv * q.w + uuv) * engine::Splat(2.0f);
  }
};

inline QuatX4 Conjugate(const QuatX4& q) { return {q.w, -q.x, -q.y, -q.z}; }

inline Float4 Dot(const QuatX4& a, const QuatX4& b) { return (a.w * b.w + a.x * b.x) + (a.y * b.y + a.z * b.z); }

inline QuatX4 Select(Mask4 mask, const QuatX4& a, const QuatX4& b) {
  return {Select(mask, a.w, b.w), Select(mask, a.x, b.x), Select(mask, a.y, b.y), Select(mask, a.z, b.z)};
}

}  // namespace engine
