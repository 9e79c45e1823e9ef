#pragma once
#include <memory>

#include <glm/vec3.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

class ParticleSystem;

// Draws the particles of the ParticleSystem on its object as quads facing the camera that draws
// them, with the first material (typically unlit, not writing depth, with additive or alpha
// blending: see MakeMaterial). The quads are rebuilt for each camera in the renderer's own mesh,
// whose arrays keep their memory.
class ParticleSystemRenderer : public Renderer {
  ENGINE_COMPONENT(ParticleSystemRenderer)
 public:
  enum class Blend { Alpha = 0, Additive = 1 };

  ParticleSystemRenderer();
  ~ParticleSystemRenderer() override;

  // An unlit material for particles: no depth writes, transparent queue, the given blending, `tex`
  // (white when null) tinted by the particle colours (keyword _VERTEXCOLOR_ON).
  static std::shared_ptr<Material> MakeMaterial(Blend blend, std::shared_ptr<Texture> tex = nullptr);

  // Writes one quad per live particle of `system` into `mesh`, facing along the world directions
  // `right` and `up`, in the space of `system`'s transform (the space the renderer draws in).
  static void BuildQuads(const ParticleSystem& system, const glm::vec3& right, const glm::vec3& up, Mesh& mesh);

  const Mesh* drawnMesh() const override;
  Bounds worldBounds() const override;
  void OnWillRender(const Camera& camera) override;

 private:
  Mesh mesh_;
};

}  // namespace engine
