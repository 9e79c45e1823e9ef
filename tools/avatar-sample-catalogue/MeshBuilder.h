#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Mesh.h"

namespace avs {

// Builds low-poly meshes from simple pieces (ellipsoids, tubes, boxes, quads) in the model's frame,
// skins them over bone segments and adds blend shapes. Every triangle is wound clockwise seen from
// outside (the engine's front faces); normals are unit length; every vertex gets a UV.
class MeshBuilder {
 public:
  // A bone the following pieces are weighted to: vertices take the two nearest segments, weighted
  // by inverse squared distance.
  struct Segment {
    int bone;  // index into the renderer's bone list
    glm::vec3 from, to;
  };

  // Pieces added from now on are skinned over these segments (an empty list: unskinned).
  void SetBones(std::vector<Segment> segments) { segments_ = std::move(segments); }
  // Pieces added from now on carry this tag (blend shapes select vertices by tag).
  void SetTag(int tag) { tag_ = tag; }
  // Starts a new sub-mesh (drawn with the renderer's next material).
  void NextSubMesh();

  // An ellipsoid; `polarTo` (degrees from the top pole, 180 for the whole) leaves the bottom open,
  // and an azimuth range (degrees, 0 at +z, 90 at +x) keeps only that slice.
  void Ellipsoid(const glm::vec3& center, const glm::vec3& radii, int segments, int rings, float polarTo = 180,
                 float azimuthFrom = 0, float azimuthTo = 360);
  // A tube from `a` to `b` with radii `ra` and `rb`, closed at both ends when `caps`.
  void Tube(const glm::vec3& a, const glm::vec3& b, float ra, float rb, int sides, int rings, bool caps = true,
            float flatten = 1);
  void Box(const glm::vec3& center, const glm::vec3& size);
  // A flat quad around `center` spanning `right` and `up` (half extents), seen from the side `normal`
  // points to; `twoSided` adds the back face.
  void Quad(const glm::vec3& center, const glm::vec3& right, const glm::vec3& up, bool twoSided);

  // Replaces the UVs of the vertices from `first` on by a projection onto the x-y plane: `center`
  // maps to (0.5, 0.5), and `halfSize` to the edges.
  void PlanarUv(size_t first, const glm::vec3& center, const glm::vec2& halfSize);

  size_t vertexCount() const { return positions_.size(); }
  int tagOf(size_t vertex) const { return tags_[vertex]; }
  const glm::vec3& positionOf(size_t vertex) const { return positions_[vertex]; }

  // The mesh, with `bindPoses` (one per bone) when skinned.
  std::shared_ptr<engine::Mesh> Build(std::string name, std::vector<glm::mat4> bindPoses = {}) const;
  // Adds a blend shape whose delta for each vertex is delta(position, tag).
  static void AddBlendShape(engine::Mesh& mesh, const MeshBuilder& source, std::string name,
                            const std::function<glm::vec3(const glm::vec3& position, int tag)>& delta);

 private:
  void Vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv);
  // A triangle of vertices added earlier, turned to face along the vertices' normals.
  void Triangle(uint32_t a, uint32_t b, uint32_t c);

  std::vector<Segment> segments_;
  int tag_ = 0;
  std::vector<glm::vec3> positions_, normals_;
  std::vector<glm::vec2> uvs_;
  std::vector<int> tags_;
  std::vector<engine::BoneWeight> weights_;
  std::vector<std::vector<uint32_t>> subMeshes_{{}};
};

}  // namespace avs
