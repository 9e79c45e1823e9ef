/*
 * Looks up the MeshFilter on each call, so a swapped mesh is seen at once; with no filter or no
 * mesh, the bounds stay empty.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"

namespace engine {

const TypeInfo& MeshRenderer::StaticType() {
  static const TypeInfo t = TypeBuilder<MeshRenderer>("MeshRenderer").Base<Renderer>().Build();
  return t;
}

const Mesh* MeshRenderer::drawnMesh() const {
  const MeshFilter* filter = gameObject().GetComponent<MeshFilter>();
  return filter ? filter->sharedMesh.get() : nullptr;
}

Bounds MeshRenderer::worldBounds() const {
  Bounds out;
  const Mesh* mesh = drawnMesh();
  if (!mesh) return out;
  const Bounds& local = mesh->bounds();
  if (local.empty()) return out;
  const glm::mat4 m = transform().localToWorldMatrix();
  // Bits 0, 1 and 2 of i pick max or min on x, y and z: i = 5 is max x, min y, max z. All eight
  // corners are needed because a rotation can make any of them the extreme.
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner((i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
                           (i & 4) ? local.max.z : local.min.z);
    out.Encapsulate(glm::vec3(m * glm::vec4(corner, 1)));
  }
  return out;
}

}  // namespace engine
