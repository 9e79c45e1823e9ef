#pragma once
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

// The one place where glTF's conventions meet the engine's:
// - space: glTF is right-handed (y up, a VRM 0.x model faces -z), the engine left-handed (y up,
//   z forward); the mirror z -> -z maps one onto the other. A mirror reverses the orientation of
//   triangles, so index lists are flipped to keep the same faces in front (the engine's front faces
//   wind clockwise, glTF's counter-clockwise);
// - texture space: glTF puts UV (0, 0) at the image's top-left corner, the engine at its
//   bottom-left, so v becomes 1 - v.
// Every function is its own inverse: the same call converts in both directions. Only engine/gltf
// calls these.
class GltfFrame {
 public:
  static glm::vec3 Point(const glm::vec3& p) { return {p.x, p.y, -p.z}; }
  // Mirroring conjugates a rotation: the axis mirrors and the sense flips, so (x, y, z, w)
  // becomes (-x, -y, z, w).
  static glm::quat Rotation(const glm::quat& q) { return glm::quat(q.w, -q.x, -q.y, q.z); }
  // S * m * S with S = diag(1, 1, -1, 1).
  static glm::mat4 Matrix(const glm::mat4& m);
  static glm::vec2 Uv(const glm::vec2& uv) { return {uv.x, 1.0f - uv.y}; }
  // Tangent xyz mirrors. The bitangent sign w keeps its value: the mirror reverses the cross
  // product and the flipped v reverses the bitangent, and the two cancel.
  static glm::vec4 Tangent(const glm::vec4& t) { return {t.x, t.y, -t.z, t.w}; }
  // Swaps the second and third index of every triangle.
  static void FlipWinding(std::vector<uint32_t>& triangles);
};

}  // namespace engine
