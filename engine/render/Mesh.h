#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Result.h"
#include "engine/render/Bounds.h"

namespace engine {

class GpuMesh;

// Up to four bone influences of one vertex. Indexes point into the renderer's bone list (and the
// mesh's bind poses); weights should sum to 1 (they are normalised when they do not).
struct BoneWeight {
  int bone[4] = {0, 0, 0, 0};
  float weight[4] = {0, 0, 0, 0};
};

// One frame of a blend shape: offsets added to the base vertices at `weight` (0-100 scale).
struct BlendShapeFrame {
  float weight = 100;
  std::vector<glm::vec3> deltaPositions;  // one per vertex
  std::vector<glm::vec3> deltaNormals;    // one per vertex, or empty
};

// A named morph target. With one frame its effect grows linearly with the renderer's weight; with
// several, the weight interpolates between the two frames around it.
struct BlendShape {
  std::string name;
  std::vector<BlendShapeFrame> frames;  // ascending frame weights
};

// Geometry shared by renderers. Triangles of each sub-mesh index the vertex arrays; sub-mesh i is
// drawn with material i of a renderer. Front faces wind clockwise seen from the front (the engine's
// left-handed convention; glTF's counter-clockwise faces are turned at import).
//
// Loaded or built once, then treated as read-only: after editing fields on a mesh already drawn,
// call MarkChanged() so GPU copies are refreshed.
class Mesh : public Asset {
 public:
  const char* kind() const override { return "Mesh"; }
  Mesh();
  ~Mesh() override;

  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;  // empty: computed by RecalculateNormals on first use
  std::vector<glm::vec2> uvs;      // empty or one per vertex
  std::vector<glm::vec4> colors;   // empty or one per vertex: RGBA tinting the material colour (keyword _VERTEXCOLOR_ON)
  std::vector<std::vector<uint32_t>> subMeshes;  // triangle lists
  std::vector<BoneWeight> boneWeights;           // empty (not skinned) or one per vertex
  std::vector<glm::mat4> bindPoses;              // per bone: world-to-bone at bind time (mesh space)
  std::vector<BlendShape> blendShapes;

  size_t vertexCount() const { return positions.size(); }
  int blendShapeCount() const { return static_cast<int>(blendShapes.size()); }
  // Index of the blend shape with exactly that name, or -1.
  int GetBlendShapeIndex(std::string_view shapeName) const;
  // Name of shape `index`; empty for an index out of range.
  const std::string& GetBlendShapeName(int index) const;

  // Smooth normals from the triangles (area-weighted).
  void RecalculateNormals();
  // Axis-aligned box around the positions (kept until the mesh changes).
  const Bounds& bounds() const;

  // Checks the arrays agree (UVs, weights and shape frames per vertex, indexes in range, triangle
  // lists of whole triangles, finite values). A mesh that fails is not drawn; the failure says why.
  Result<void> Validate() const;

  void MarkChanged() { ++version_; }
  uint64_t version() const { return version_; }

  // The normals to shade with: the mesh's own, or smooth ones computed (and kept until the mesh
  // changes) for a mesh that has none.
  const std::vector<glm::vec3>& shadingNormals() const;

 private:
  friend class GpuMesh;  // the renderer's GPU copy lives in gpu_

  uint64_t version_ = 1;
  mutable Bounds bounds_;
  mutable uint64_t boundsVersion_ = 0;
  mutable std::vector<glm::vec3> shadingNormals_;
  mutable uint64_t shadingVersion_ = 0;
  mutable std::unique_ptr<GpuMesh> gpu_;
};

}  // namespace engine
