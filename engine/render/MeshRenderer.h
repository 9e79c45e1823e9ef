#pragma once
#include "engine/render/Renderer.h"

namespace engine {

class MeshFilter;

// Draws the mesh of the MeshFilter on its object, with the object's transform. Blend shapes and
// bone weights of that mesh are ignored (use SkinnedMeshRenderer for them).
class MeshRenderer : public Renderer {
  ENGINE_COMPONENT(MeshRenderer)
 public:
  const Mesh* drawnMesh() const override;
  Bounds worldBounds() const override;
};

}  // namespace engine
