#pragma once
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

// The one place where glTF's right-handed frame (y up, the model facing -z in VRM 0.x) meets the
// engine's left-handed frame (y up, z forward): the mirror z -> -z. Every function is its own
// inverse, so the same call converts in both directions. A mirror reverses the orientation of
// triangles, so index lists are flipped as well to keep the same faces in front (the engine's
// front faces are clockwise, glTF's counter-clockwise). Only engine/gltf calls these.
class GltfFrame {
 public:
  static glm::vec3 Point(const glm::vec3& p) { return {p.x, p.y, -p.z}; }
  // Mirroring conjugates a rotation: the axis mirrors and the sense flips, so (x, y, z, w)
  // becomes (-x, -y, z, w).
  static glm::quat Rotation(const glm::quat& q) { return glm::quat(q.w, -q.x, -q.y, q.z); }
  // S * m * S with S = diag(1, 1, -1, 1).
  static glm::mat4 Matrix(const glm::mat4& m);
  // Tangent xyz mirrors; the bitangent sign w flips because the mirror reverses the cross product.
  static glm::vec4 Tangent(const glm::vec4& t) { return {t.x, t.y, -t.z, -t.w}; }
  // Swaps the second and third index of every triangle.
  static void FlipWinding(std::vector<uint32_t>& triangles);
};

}  // namespace engine
