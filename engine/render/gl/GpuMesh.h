#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {

class Mesh;

// What the renderer draws one renderer with: a vertex array and the index range of each sub-mesh.
struct GpuDraw {
  struct Range {
    int first = 0;  // in indices
    int count = 0;
  };
  unsigned vao = 0;
  std::vector<Range> subMeshes;
};

// The GPU copy of a mesh: vertex buffers for positions, normals and UVs, one index buffer holding
// every sub-mesh, and a vertex array over them (used by static renderers). Skinned renderers bind
// their own position and normal buffers with the same UVs and indexes.
class GpuMesh {
 public:
  ~GpuMesh();
  // The GPU copy of `mesh` (kept in the mesh, released with it), brought up to date; null (with
  // the reason logged once) for a mesh that fails Validate or when there is no GL context.
  static GpuMesh* For(const Mesh& mesh);
  // Re-uploads when the mesh's version moved; false when the mesh is invalid.
  bool Update(const Mesh& mesh);

  GpuDraw draw;
  unsigned positions = 0, normals = 0, uvs = 0, indices = 0, colors = 0;
  bool hasUVs = false;
  bool hasColors = false;  // without them the vertex colour is white
  bool valid = false;
  uint64_t version = 0;
  bool warned = false;
};

// Binds the shared UV and index buffers of `gpu` plus the given position and normal buffers into
// `vao` (attribute 0 positions, 1 normals, 2 UVs, 3 colours).
void BindVertexArray(unsigned vao, unsigned positions, unsigned normals, const GpuMesh& gpu);

}  // namespace engine
