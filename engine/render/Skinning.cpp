/*
 * Works out the deformed vertices of a mesh on the CPU in two steps that share the caller's
 * buffers. ApplyBlendShapes refills them from the mesh and adds shape deltas, then SkinVertices
 * transforms them in place by blended bone matrices. The order matters: skinning reads what the
 * first step left, and skinning the same buffers twice would apply the pose twice.
 */
#include "engine/render/Skinning.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace engine {

namespace {

// Adds `factor` times frame deltas to the buffers.
void AddFrame(const BlendShapeFrame& frame, float factor, std::vector<glm::vec3>& positions,
              std::vector<glm::vec3>& normals) {
  if (factor == 0) return;
  // Positions and normals are bounded separately, so a frame with fewer deltas, or no normal
  // deltas, leaves the remaining entries as they are.
  const size_t n = std::min(positions.size(), frame.deltaPositions.size());
  const glm::vec3* d = frame.deltaPositions.data();
  glm::vec3* p = positions.data();
  for (size_t i = 0; i < n; ++i) p[i] += d[i] * factor;
  const size_t m = std::min(normals.size(), frame.deltaNormals.size());
  const glm::vec3* dn = frame.deltaNormals.data();
  glm::vec3* q = normals.data();
  for (size_t i = 0; i < m; ++i) q[i] += dn[i] * factor;
}

}  // namespace

void ApplyBlendShapes(const Mesh& mesh, const std::vector<glm::vec3>& baseNormals, const float* weights,
                      size_t weightCount, std::vector<glm::vec3>& positions, std::vector<glm::vec3>& normals) {
  positions.assign(mesh.positions.begin(), mesh.positions.end());
  normals.assign(baseNormals.begin(), baseNormals.end());
  const size_t shapes = std::min(weightCount, mesh.blendShapes.size());
  for (size_t s = 0; s < shapes; ++s) {
    // A non-finite weight counts as 0, so it cannot spread into the vertices.
    const float w = std::isfinite(weights[s]) ? std::clamp(weights[s], 0.0f, 100.0f) : 0.0f;
    const auto& frames = mesh.blendShapes[s].frames;
    if (w == 0 || frames.empty()) continue;
    // Below the first frame the first frame scales from zero; between frames they interpolate;
    // past the last the last one holds.
    if (w <= frames[0].weight || frames.size() == 1) {
      const float fw = frames[0].weight;
      // A lone frame at 100 with w = 50 adds half its deltas. The cap keeps a lone frame from
      // overshooting when w is above its weight.
      AddFrame(frames[0], fw > 0 ? std::min(w / fw, 1.0f) : 1.0f, positions, normals);
      continue;
    }
    size_t i = 0;
    while (i + 1 < frames.size() && frames[i + 1].weight < w) ++i;
    if (i + 1 == frames.size()) {
      AddFrame(frames[i], 1.0f, positions, normals);
      continue;
    }
    // Here w lies above frame i and at most at frame i + 1. With frames at 50 and 100 and w = 75,
    // t is 0.5 and each adds half its deltas.
    const float span = frames[i + 1].weight - frames[i].weight;
    const float t = span > 0 ? (w - frames[i].weight) / span : 1.0f;
    AddFrame(frames[i], 1.0f - t, positions, normals);
    AddFrame(frames[i + 1], t, positions, normals);
  }
}

void SkinVertices(const Mesh& mesh, const glm::mat4* boneMatrices, size_t boneCount, const glm::mat4& fallback,
                  std::vector<glm::vec3>& positions, std::vector<glm::vec3>& normals) {
  // Vertices without a bone weight entry keep their blend-shaped position.
  const size_t n = std::min(positions.size(), mesh.boneWeights.size());
  const bool withNormals = normals.size() >= n;
  for (size_t v = 0; v < n; ++v) {
    const BoneWeight& bw = mesh.boneWeights[v];
    glm::mat4 m(0.0f);
    float total = 0;
    for (int k = 0; k < 4; ++k) {
      const float w = bw.weight[k];
      if (w <= 0) continue;
      const int b = bw.bone[k];
      m += (b >= 0 && static_cast<size_t>(b) < boneCount ? boneMatrices[b] : fallback) * w;
      total += w;
    }
    // Weights need not sum to 1: 0.5 and 0.25 give 0.75, and the matrix is scaled by 1 / 0.75.
    // Without this the vertex would shrink towards the origin.
    if (total <= 0) m = fallback;
    else if (std::abs(total - 1.0f) > 1e-4f) m *= 1.0f / total;
    positions[v] = glm::vec3(m * glm::vec4(positions[v], 1.0f));
    if (withNormals) {
      const glm::vec3 nrm = glm::mat3(m) * normals[v];
      const float len = glm::length(nrm);
      // A normal that collapses to almost nothing becomes straight up, which avoids dividing by
      // zero.
      normals[v] = len > 1e-12f ? nrm / len : glm::vec3(0, 1, 0);
    }
  }
}

}  // namespace engine
