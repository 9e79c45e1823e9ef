#pragma once
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

struct SkinState;
class GpuSkin;

// Draws a skinned, blend-shaped mesh. Bone i of the mesh's weights is bones[i] (its bind pose is
// the mesh's bindPoses[i]); an empty or destroyed slot, or an index past the list, holds its
// vertices in the renderer's own rest frame. Without bones the mesh follows the renderer's
// transform. Blend-shape weights run 0 to 100 (values outside are clamped when drawn).
//
// Skinning and blend shapes run on the CPU into scratch buffers that each renderer keeps and
// reuses; nothing is recomputed in a frame where no bone moved and no weight changed.
class SkinnedMeshRenderer : public Renderer {
  ENGINE_COMPONENT(SkinnedMeshRenderer)
 public:
  SkinnedMeshRenderer();
  ~SkinnedMeshRenderer() override;

  std::shared_ptr<Mesh> sharedMesh;
  std::vector<Ref<Transform>> bones;
  Ref<Transform> rootBone;
  // Per blend shape of the mesh; missing entries read as 0.
  std::vector<float> blendShapeWeights;

  float GetBlendShapeWeight(int index) const;
  // Ignored for a negative index or a non-finite value; the list grows as needed.
  void SetBlendShapeWeight(int index, float weight);

  const Mesh* drawnMesh() const override { return sharedMesh.get(); }
  Bounds worldBounds() const override;

  // Runs blend shapes and skinning for the present pose into the renderer's buffers (world space);
  // false when there is no valid mesh. The scene renderer calls it before drawing; tests and
  // benchmarks may too.
  bool UpdateSkin();
  // The vertices of the last UpdateSkin: world space when skinnedInWorld(), else in the space of
  // skinRootMatrix() (a mesh without bones). skinVersion() moves whenever they were recomputed.
  const std::vector<glm::vec3>& skinnedPositions() const;
  const std::vector<glm::vec3>& skinnedNormals() const;
  uint64_t skinVersion() const;
  bool skinnedInWorld() const;
  const glm::mat4& skinRootMatrix() const;
  // The mesh the last successful UpdateSkin used (null when it failed).
  const Mesh* skinnedMesh() const;

 private:
  friend class SceneRenderer;  // keeps the GPU copy of the skinned vertices in gpu_

  std::unique_ptr<SkinState> skin_;
  std::unique_ptr<GpuSkin> gpu_;
};

}  // namespace engine
