#include "engine/render/SkinnedMeshRenderer.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Skinning.h"
#include "engine/render/gl/GpuSkin.h"  // released with the renderer

namespace engine {

// Per-renderer scratch: the skinned vertices and the bone matrices of the pose they were made for.
// Everything is sized once per mesh and reused.
struct SkinState {
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::mat4> boneMatrices;
  std::vector<float> weights;  // the weights the buffers were made with
  glm::mat4 rootMatrix{0.0f};
  const Mesh* mesh = nullptr;
  uint64_t meshVersion = 0;
  const Mesh* checkedMesh = nullptr;  // the mesh (and version) last validated, and the outcome
  uint64_t checkedVersion = 0;
  bool checkedValid = false;
  const GpuMesh* boundGpu = nullptr;  // the mesh buffers (and version) the vertex array holds
  uint64_t boundVersion = 0;
  bool skinned = false;  // vertices are in world space (else in the renderer's space)
  bool computed = false;
  uint64_t version = 0;  // moves with every recomputation
  Bounds bounds;
};

const TypeInfo& SkinnedMeshRenderer::StaticType() {
  static const TypeInfo t = TypeBuilder<SkinnedMeshRenderer>("SkinnedMeshRenderer")
                                .Base<Renderer>()
                                .Field("sharedMesh", &SkinnedMeshRenderer::sharedMesh)
                                .Field("bones", &SkinnedMeshRenderer::bones)
                                .Field("rootBone", &SkinnedMeshRenderer::rootBone)
                                .Field("blendShapeWeights", &SkinnedMeshRenderer::blendShapeWeights)
                                .Build();
  return t;
}

SkinnedMeshRenderer::SkinnedMeshRenderer() : skin_(std::make_unique<SkinState>()) {}
SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;  // here, where GpuSkin is complete

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  return index >= 0 && static_cast<size_t>(index) < blendShapeWeights.size() ? blendShapeWeights[index] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  if (index < 0 || !std::isfinite(weight)) return;
  // A bound on growth: a shape index no mesh can have is ignored.
  if (index >= 65536) return;
  if (static_cast<size_t>(index) >= blendShapeWeights.size()) blendShapeWeights.resize(index + 1, 0.0f);
  blendShapeWeights[index] = weight;
}

const std::vector<glm::vec3>& SkinnedMeshRenderer::skinnedPositions() const { return skin_->positions; }

bool SkinnedMeshRenderer::UpdateSkin() {
  SkinState& s = *skin_;
  const Mesh* mesh = sharedMesh.get();
  if (mesh && (s.checkedMesh != mesh || s.checkedVersion != mesh->version())) {
    s.checkedMesh = mesh;
    s.checkedVersion = mesh->version();
    s.checkedValid = mesh->Validate().ok();
  }
  if (!mesh || !s.checkedValid) {
    s.mesh = nullptr;
    s.computed = false;
    return false;
  }
  const glm::mat4 root = transform().localToWorldMatrix();
  const bool skinned = !mesh->boneWeights.empty() && !mesh->bindPoses.empty();

  // The pose: one matrix per bind pose (bone world matrix x bind pose; the renderer's own matrix
  // for an empty slot).
  const size_t boneCount = skinned ? mesh->bindPoses.size() : 0;
  bool changed = !s.computed || s.mesh != mesh || s.meshVersion != mesh->version() || s.skinned != skinned;
  if (s.boneMatrices.size() != boneCount) {
    s.boneMatrices.assign(boneCount, glm::mat4(1.0f));
    changed = true;
  }
  for (size_t i = 0; i < boneCount; ++i) {
    const Transform* bone = i < bones.size() ? bones[i].get() : nullptr;
    const glm::mat4 m = bone ? bone->localToWorldMatrix() * mesh->bindPoses[i] : root;
    if (m != s.boneMatrices[i]) {
      s.boneMatrices[i] = m;
      changed = true;
    }
  }
  if (skinned && root != s.rootMatrix) changed = true;  // the fallback for empty slots moved
  const size_t shapeCount = mesh->blendShapes.size();
  if (s.weights.size() != shapeCount) {
    s.weights.assign(shapeCount, -1.0f);
    changed = true;
  }
  for (size_t i = 0; i < shapeCount; ++i) {
    const float w = i < blendShapeWeights.size() ? blendShapeWeights[i] : 0.0f;
    if (w != s.weights[i]) {
      s.weights[i] = w;
      changed = true;
    }
  }
  s.rootMatrix = root;
  if (!changed) return true;

  ApplyBlendShapes(*mesh, mesh->shadingNormals(), s.weights.data(), s.weights.size(), s.positions, s.normals);
  if (skinned) SkinVertices(*mesh, s.boneMatrices.data(), boneCount, root, s.positions, s.normals);
  s.bounds = Bounds();
  for (const auto& p : s.positions) s.bounds.Encapsulate(p);
  s.mesh = mesh;
  s.meshVersion = mesh->version();
  s.skinned = skinned;
  s.computed = true;
  ++s.version;
  return true;
}

Bounds SkinnedMeshRenderer::worldBounds() const {
  const SkinState& s = *skin_;
  if (!s.computed) const_cast<SkinnedMeshRenderer*>(this)->UpdateSkin();
  if (!s.computed || s.skinned) return s.bounds;
  Bounds out;
  if (s.bounds.empty()) return out;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner((i & 1) ? s.bounds.max.x : s.bounds.min.x, (i & 2) ? s.bounds.max.y : s.bounds.min.y,
                           (i & 4) ? s.bounds.max.z : s.bounds.min.z);
    out.Encapsulate(glm::vec3(s.rootMatrix * glm::vec4(corner, 1)));
  }
  return out;
}

const std::vector<glm::vec3>& SkinnedMeshRenderer::skinnedNormals() const { return skin_->normals; }
uint64_t SkinnedMeshRenderer::skinVersion() const { return skin_->version; }
bool SkinnedMeshRenderer::skinnedInWorld() const { return skin_->skinned; }
const glm::mat4& SkinnedMeshRenderer::skinRootMatrix() const { return skin_->rootMatrix; }
const Mesh* SkinnedMeshRenderer::skinnedMesh() const { return skin_->mesh; }

}  // namespace engine
