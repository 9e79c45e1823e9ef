#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/gltf/GltfDocument.h"
#include "engine/gltf/GltfMeshData.h"
#include "engine/gltf/GltfPose.h"

namespace engine {

// Builds a GltfDocument from engine-frame data (the export side of GltfImport): converts to glTF's
// frame, packs every array into buffer 0 (4-byte aligned views, vertex and index targets set,
// POSITION bounds computed) and keeps one scene holding the root nodes in the order they were
// added. Deterministic: the same calls give the same document.
class GltfBuilder {
 public:
  GltfBuilder();

  // A node under `parent` (-1: a root of the scene). Returns its index.
  int AddNode(std::string name, const GltfPose& pose, int parent = -1);
  GltfDocument::Node& node(int index) { return document_.nodes[size_t(index)]; }

  // Sub-meshes become primitives that share one set of vertex accessors.
  int AddMesh(const GltfMeshData& mesh);
  // Joints are node indexes; matrices are in the engine's frame, one per joint.
  int AddSkin(std::string name, std::vector<int> joints, std::span<const glm::mat4> inverseBindMatrices,
              int skeleton = -1);
  // An image stored in the binary buffer.
  int AddImage(std::string name, std::span<const uint8_t> encoded, std::string mimeType = "image/png");
  int AddSampler(const GltfDocument::Sampler& sampler);
  int AddTexture(int image, int sampler = -1, std::string name = {});
  int AddMaterial(GltfDocument::Material material);

  GltfDocument& document() { return document_; }
  // The finished document (the builder is left empty).
  GltfDocument Finish();

 private:
  int View(const void* data, size_t bytes, int target);
  int Accessor(int view, int componentType, uint64_t count, const char* type, bool normalized = false);
  int FloatAccessor(const std::vector<float>& values, const char* type, int components, int target, bool bounds);

  GltfDocument document_;
};

}  // namespace engine
