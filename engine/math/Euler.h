#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

// Rotations use degrees; Euler angles are applied z first, then x, then y (q = qy * qx * qz), the
// engine's left-handed, y-up convention.
namespace engine {

glm::quat QuatFromEuler(const glm::vec3& degrees);
// Each angle in [0, 360).
glm::vec3 EulerFromQuat(const glm::quat& rotation);
// Brings an angle into [0, 360) arithmetically (no loops, any finite input).
float WrapAngle360(float degrees);
// Brings an angle into [-180, 180]; 180 stays 180 and -180 stays -180.
float WrapAngle180(float degrees);

}  // namespace engine
