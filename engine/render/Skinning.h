#pragma once
#include <cstddef>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Mesh.h"

// CPU skinning and blend shapes: the per-frame vertex work of skinned renderers. Both write into
// caller-owned buffers that keep their capacity from frame to frame.
namespace engine {

// out = the mesh's positions and `baseNormals` (the mesh's normals, or computed ones for a mesh
// without) with every blend shape at its weight (0-100, clamped; `weights` may be shorter than the
// shape list). Normals are left unnormalised.
void ApplyBlendShapes(const Mesh& mesh, const std::vector<glm::vec3>& baseNormals, const float* weights,
                      size_t weightCount, std::vector<glm::vec3>& positions, std::vector<glm::vec3>& normals);

// Linear-blend skinning in place: each vertex moves by the weighted sum of its bones' matrices
// (`boneMatrices[i]` = bone i's local-to-world times its bind pose). Bone indexes outside
// `boneCount` use `fallback`. Normals come out normalised.
void SkinVertices(const Mesh& mesh, const glm::mat4* boneMatrices, size_t boneCount, const glm::mat4& fallback,
                  std::vector<glm::vec3>& positions, std::vector<glm::vec3>& normals);

}  // namespace engine
