#include "engine/math/Euler.h"

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>

namespace engine {

glm::quat QuatFromEuler(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

glm::vec3 EulerFromQuat(const glm::quat& rotation) {
  // R = Ry * Rx * Rz; m(row, col). glm matrices are column-major.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  auto at = [&](int row, int col) { return m[col][row]; };
  const float sx = glm::clamp(-at(1, 2), -1.0f, 1.0f);
  float x = std::asin(sx), y, z;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {  // gimbal lock: only y - z (or y + z) is defined; put it all into y
    z = 0;
    y = std::atan2(at(0, 1) * sx, at(0, 0));
  }
  return {WrapAngle360(glm::degrees(x)), WrapAngle360(glm::degrees(y)), WrapAngle360(glm::degrees(z))};
}

float WrapAngle360(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r = 0;  // -tiny + 360 rounds to 360
  return r;
}

float WrapAngle180(float degrees) {
  // Same results as adding or subtracting 360 until the angle lies in [-180, 180].
  if (degrees > 180.0f) {
    const float r = std::fmod(degrees - 180.0f, 360.0f);
    return r == 0 ? 180.0f : r - 180.0f;
  }
  if (degrees < -180.0f) {
    const float r = std::fmod(-180.0f - degrees, 360.0f);
    return r == 0 ? -180.0f : 180.0f - r;
  }
  return degrees;
}

}  // namespace engine
