#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

// A mesh in the engine's frame, as engine/gltf reads and writes it: one vertex list shared by
// sub-meshes (each a triangle list with its material), optional skinning (four influences per
// vertex) and named blend shapes (one frame each, deltas per vertex). Attribute lists are either
// empty or as long as `positions`.
struct GltfMeshData {
  struct SubMesh {
    std::vector<uint32_t> indices;  // triangles, clockwise front faces
    int material = -1;              // index into the document's materials
  };
  struct BlendShape {
    std::string name;
    std::vector<glm::vec3> deltaPositions;
    std::vector<glm::vec3> deltaNormals;  // empty or one per vertex
  };

  std::string name;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec4> tangents;
  std::vector<glm::vec2> uv0, uv1;  // engine texture space: (0, 0) is the image's bottom-left corner
  std::vector<glm::vec4> colors;
  std::vector<glm::uvec4> joints;  // indexes into the skin's joint list
  std::vector<glm::vec4> weights;
  std::vector<SubMesh> subMeshes;
  std::vector<BlendShape> blendShapes;
};

}  // namespace engine
