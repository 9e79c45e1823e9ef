#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/gl/GpuMesh.h"

namespace engine {

// The GPU side of one skinned renderer: its own position and normal buffers (refilled when the
// CPU skinning produced new vertices) bound with the mesh's UV and index buffers into a vertex
// array. Kept by the renderer component, made and used only by the scene renderer.
class GpuSkin {
 public:
  GpuSkin() = default;
  ~GpuSkin();
  GpuSkin(const GpuSkin&) = delete;
  GpuSkin& operator=(const GpuSkin&) = delete;

  // Uploads the skinned vertices when `skinVersion` moved, rebinds when the mesh's buffers did.
  const GpuDraw& Update(const GpuMesh& mesh, const std::vector<glm::vec3>& positions,
                        const std::vector<glm::vec3>& normals, uint64_t skinVersion);

 private:
  GpuDraw draw_;
  unsigned positionBuffer_ = 0, normalBuffer_ = 0;
  size_t bufferVertices_ = 0;
  uint64_t uploadedSkin_ = 0;
  const GpuMesh* boundGpu_ = nullptr;  // the mesh buffers (and version) the vertex array holds
  uint64_t boundVersion_ = 0;
};

}  // namespace engine
