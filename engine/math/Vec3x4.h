#pragma once
#include <glm/vec3.hpp>

#include "engine/math/Float4.h"

namespace engine {

// Four 3D vectors, one per lane, stored as a structure of arrays. The operations sum their terms in
// glm's order, so every lane's result is the float glm's vec3 operation gives.
struct Vec3x4 {
  Float4 x, y, z;

  static Vec3x4 Splat(const glm::vec3& v) { return {engine::Splat(v.x), engine::Splat(v.y), engine::Splat(v.z)}; }
  glm::vec3 lane(int i) const { return {x[i], y[i], z[i]}; }
  void setLane(int i, const glm::vec3& v) {
    x[i] = v.x;
    y[i] = v.y;
    z[i] = v.z;
  }

  friend Vec3x4 operator+(const Vec3x4& a, const Vec3x4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3x4 operator-(const Vec3x4& a, const Vec3x4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3x4 operator*(const Vec3x4& a, const Vec3x4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  friend Vec3x4 operator*(const Vec3x4& a, Float4 s) { return {a.x * s, a.y * s, a.z * s}; }
};

inline Float4 Dot(const Vec3x4& a, const Vec3x4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3x4 Cross(const Vec3x4& a, const Vec3x4& b) {
  return {a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y};
}

inline Vec3x4 Select(Mask4 mask, const Vec3x4& a, const Vec3x4& b) {
  return {Select(mask, a.x, b.x), Select(mask, a.y, b.y), Select(mask, a.z, b.z)};
}

}  // namespace engine
