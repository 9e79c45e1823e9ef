#pragma once
#include <glm/mat4x4.hpp>

namespace engine {

struct GpuDraw;
struct ResolvedMaterial;

// One sub-mesh with one material, as a camera sorts and draws it.
struct DrawItem {
  const GpuDraw* geometry;
  const ResolvedMaterial* material;
  glm::mat4 model;
  int subMesh;
  int queue;
  float depth;     // view-space depth of the renderer's bounds centre
  unsigned order;  // creation order, for a stable sort without extra memory
};

}  // namespace engine
