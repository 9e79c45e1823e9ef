#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Result.h"
#include "engine/gltf/GltfDocument.h"
#include "engine/gltf/GltfMeshData.h"
#include "engine/gltf/GltfPose.h"

namespace engine {

// Takes a checked document (GlbReader's output) into the engine's frame.
class GltfImport {
 public:
  // Triangle primitives only. Primitives that share their vertex accessors share vertices;
  // morph targets become blend shapes named by the mesh's extras.targetNames ("target_N" without).
  // Fails (naming the mesh and primitive) on an index beyond the vertices, a missing POSITION,
  // attribute counts that differ, or another primitive mode.
  static Result<GltfMeshData> ReadMesh(const GltfDocument& d, int mesh);
  static GltfPose NodePose(const GltfDocument::Node& node);
  // One matrix per joint (identity when the skin has none).
  static Result<std::vector<glm::mat4>> InverseBindMatrices(const GltfDocument& d, int skin);
  // The encoded bytes of an image (PNG or JPEG as stored); empty when out of range.
  static std::span<const uint8_t> ImageBytes(const GltfDocument& d, int image);
};

}  // namespace engine
