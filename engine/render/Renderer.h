#pragma once
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/Bounds.h"
#include "engine/render/Material.h"

namespace engine {

class Camera;
class Mesh;

// Base of the components that draw a mesh: scene-side data (what to draw, with which materials)
// that the SceneRenderer reads when a camera draws. Material i draws sub-mesh i; materials beyond the last
// sub-mesh draw the last one again; sub-meshes without a material are not drawn.
//
// Shared versus own materials: `sharedMaterials` may be shared with other renderers. materials()
// replaces each shared entry by a copy owned by this renderer the first time it meets it, and
// returns the same copies on later calls; edits to them affect this renderer alone.
class Renderer : public Behaviour {
  ENGINE_COMPONENT(Renderer)
 public:
  std::vector<std::shared_ptr<Material>> sharedMaterials;

  const std::vector<std::shared_ptr<Material>>& materials();
  // First shared material (null when none); material() is the first own copy.
  std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
  std::shared_ptr<Material> material();
  // Whether `m` is one of the copies this renderer made.
  bool OwnsMaterial(const Material* m) const;

  // The mesh drawn (null when none).
  virtual const Mesh* drawnMesh() const = 0;
  // World-space box around what is drawn, in its present pose.
  virtual Bounds worldBounds() const = 0;
  // Called by the scene renderer just before it reads drawnMesh() for `camera` (for geometry that
  // depends on the viewer, such as camera-facing particles).
  virtual void OnWillRender(const Camera& camera) {}

 protected:
  Renderer();
  ~Renderer() override;

 private:
  std::vector<std::weak_ptr<Material>> owned_;
};

}  // namespace engine
