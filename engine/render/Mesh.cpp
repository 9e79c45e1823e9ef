/*
 * Derives normals and bounds from a mesh's arrays and checks that the arrays agree. bounds and
 * shadingNormals are computed on demand and kept with the version they belong to; those start at 0
 * and version_ at 1, so the first call computes. Editing the public arrays does not move version_,
 * so without MarkChanged both would go on returning old results.
 */
#include "engine/render/Mesh.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/render/gl/GpuMesh.h"  // the GPU copy is released with the mesh

namespace engine {

namespace {

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

Mesh::Mesh() = default;
Mesh::~Mesh() = default;

// Of several shapes with the same name, the first is found.
int Mesh::GetBlendShapeIndex(std::string_view shapeName) const {
  for (size_t i = 0; i < blendShapes.size(); ++i)
    if (blendShapes[i].name == shapeName) return static_cast<int>(i);
  return -1;
}

const std::string& Mesh::GetBlendShapeName(int index) const {
  // Returned by reference, so the empty name must outlive the call.
  static const std::string none;
  return index >= 0 && index < blendShapeCount() ? blendShapes[index].name : none;
}

const std::vector<glm::vec3>& Mesh::shadingNormals() const {
  if (!normals.empty()) return normals;
  if (shadingVersion_ != version_) {
    // Computed on a temporary mesh, because RecalculateNormals fills normals and marks its mesh
    // changed; run on this one it would make the mesh look as if it had normals of its own.
    Mesh copy;
    copy.positions = positions;
    copy.subMeshes = subMeshes;
    copy.RecalculateNormals();
    shadingNormals_ = std::move(copy.normals);
    shadingVersion_ = version_;
  }
  return shadingNormals_;
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), glm::vec3(0));
  const size_t n = positions.size();
  for (const auto& tris : subMeshes)
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
      const uint32_t a = tris[i], b = tris[i + 1], c = tris[i + 2];
      // Skips triangles with a bad index, so this can run on a mesh that has not passed Validate.
      if (a >= n || b >= n || c >= n) continue;
      // With clockwise front faces in a left-handed frame, (b - a) x (c - a) points towards the
      // viewer; its length weights the face by area.
      const glm::vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
      // Left unnormalised while summing: a right triangle with legs of 2 adds length 4, one with
      // legs of 1 adds 1. Vertices at the same position but with different indexes are not merged,
      // so a hard edge remains between them.
      normals[a] += face;
      normals[b] += face;
      normals[c] += face;
    }
  for (auto& v : normals) {
    const float len = glm::length(v);
    // A vertex that no triangle uses, or whose faces cancel out, has a sum near zero; dividing by
    // that length could give NaN, so it points up instead.
    v = len > 1e-12f ? v / len : glm::vec3(0, 1, 0);
  }
  MarkChanged();
}

const Bounds& Mesh::bounds() const {
  if (boundsVersion_ != version_) {
    // Starts from an empty box so that it can also shrink after an edit.
    bounds_ = Bounds();
    for (const auto& p : positions) bounds_.Encapsulate(p);
    boundsVersion_ = version_;
  }
  return bounds_;
}

Result<void> Mesh::Validate() const {
  auto fail = [&](const std::string& why) { return Fail("Mesh \"" + name + "\": " + why); };
  const size_t n = positions.size();
  if (!normals.empty() && normals.size() != n) return fail("normal count differs from vertex count");
  if (!uvs.empty() && uvs.size() != n) return fail("UV count differs from vertex count");
  if (!colors.empty() && colors.size() != n) return fail("colour count differs from vertex count");
  if (!boneWeights.empty() && boneWeights.size() != n) return fail("bone-weight count differs from vertex count");
  for (const auto& p : positions)
    if (!Finite(p)) return fail("a position is not finite");
  for (size_t s = 0; s < subMeshes.size(); ++s) {
    if (subMeshes[s].size() % 3 != 0) return fail("sub-mesh " + std::to_string(s) + " is not a list of triangles");
    for (uint32_t i : subMeshes[s])
      if (i >= n) return fail("sub-mesh " + std::to_string(s) + " has index " + std::to_string(i) + " out of range");
  }
  for (const auto& w : boneWeights)
    for (int k = 0; k < 4; ++k) {
      // An unused slot with weight 0 may hold any bone index. NaN differs from 0, so its bone is
      // checked here before the next test rejects the weight.
      if (w.weight[k] != 0 && (w.bone[k] < 0 || static_cast<size_t>(w.bone[k]) >= bindPoses.size()))
        return fail("bone index " + std::to_string(w.bone[k]) + " has no bind pose");
      if (!std::isfinite(w.weight[k]) || w.weight[k] < 0) return fail("a bone weight is negative or not finite");
    }
  for (const auto& shape : blendShapes)
    for (const auto& frame : shape.frames) {
      if (frame.deltaPositions.size() != n) return fail("blend shape \"" + shape.name + "\" has a wrong vertex count");
      if (!frame.deltaNormals.empty() && frame.deltaNormals.size() != n)
        return fail("blend shape \"" + shape.name + "\" has a wrong normal count");
      if (!std::isfinite(frame.weight)) return fail("blend shape \"" + shape.name + "\" has a non-finite frame weight");
    }
  return {};
}

}  // namespace engine
