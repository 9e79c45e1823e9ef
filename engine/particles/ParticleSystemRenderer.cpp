/*
 * Turns the live particles of the ParticleSystem on the same object into camera-facing quads in
 * one reused mesh. OnWillRender takes the camera's right and up axes and has BuildQuads refill the
 * mesh in the transform's local space. drawnMesh and worldBounds read that same mesh, so what they
 * report belongs to the last camera prepared. MakeMaterial is independent of this path and sets up
 * a blended material that suits the quads.
 */
#include "engine/particles/ParticleSystemRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ShaderRegistry.h"

namespace engine {

const TypeInfo& ParticleSystemRenderer::StaticType() {
  static const TypeInfo t = TypeBuilder<ParticleSystemRenderer>("ParticleSystemRenderer").Base<Renderer>().Build();
  return t;
}

ParticleSystemRenderer::ParticleSystemRenderer() { mesh_.subMeshes.resize(1); }
ParticleSystemRenderer::~ParticleSystemRenderer() = default;

std::shared_ptr<Material> ParticleSystemRenderer::MakeMaterial(Blend blend, std::shared_ptr<Texture> tex) {
  auto m = std::make_shared<Material>(ShaderRegistry::Get("Unlit"));
  // Blend factors: 5 source alpha, 1 one, 10 one minus source alpha.
  m->SetFloat("_SrcBlend", 5);
  m->SetFloat("_DstBlend", blend == Blend::Additive ? 1 : 10);
  m->SetFloat("_ZWrite", 0);
  m->EnableKeyword("_ALPHABLEND_ON");   // the fragment keeps its alpha for the blend
  m->EnableKeyword("_VERTEXCOLOR_ON");  // the particles' colours
  m->SetFloat("_Cull", 0);
  m->SetColor("_Color", Color{1, 1, 1, 1});
  m->SetTexture("_MainTex", std::move(tex));
  m->setRenderQueue(3000);
  return m;
}

void ParticleSystemRenderer::BuildQuads(const ParticleSystem& system, const glm::vec3& right, const glm::vec3& up,
                                        Mesh& mesh) {
  const int n = system.particleCount();
  const size_t vertices = static_cast<size_t>(n) * 4;
  // Particles kept in world space are brought into the transform's space; the quad axes too.
  const glm::mat4 toLocal = system.transform().worldToLocalMatrix();
  const glm::mat3 axes(toLocal);
  // The 3x3 part has no translation but keeps the inverse scale. On an object scaled by 2 the axes
  // get length 0.5, which drawing doubles again, so the object's scale does not change the size of
  // the quads.
  const glm::vec3 localRight = axes * right, localUp = axes * up;
  const glm::vec3 normal = glm::normalize(glm::cross(localUp, localRight));
  mesh.positions.resize(vertices);
  mesh.normals.resize(vertices);
  mesh.uvs.resize(vertices);
  mesh.colors.resize(vertices);
  if (mesh.subMeshes.empty()) mesh.subMeshes.resize(1);
  std::vector<uint32_t>& indices = mesh.subMeshes[0];
  // A quad's indices depend only on its number (quad 2 has 8, 9, 10, 8, 10, 11), so those that
  // stay are kept and only added ones are written.
  const size_t oldQuads = indices.size() / 6;
  indices.resize(static_cast<size_t>(n) * 6);
  for (size_t q = oldQuads; q < static_cast<size_t>(n); ++q) {
    const uint32_t v = static_cast<uint32_t>(q * 4);
    const uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
    std::copy(quad, quad + 6, indices.begin() + static_cast<ptrdiff_t>(q * 6));
  }
  const Particle* particles = system.particles();
  for (int i = 0; i < n; ++i) {
    const Particle& p = particles[i];
    // Particles simulated in local space are already in the transform's space.
    const glm::vec3 c = system.worldSpace ? glm::vec3(toLocal * glm::vec4(p.position, 1)) : p.position;
    const float h = p.currentSize * 0.5f;
    const glm::vec3 r = localRight * h, u = localUp * h;
    const size_t v = static_cast<size_t>(i) * 4;
    mesh.positions[v] = c - r - u;
    mesh.positions[v + 1] = c - r + u;
    mesh.positions[v + 2] = c + r + u;
    mesh.positions[v + 3] = c + r - u;
    mesh.uvs[v] = {0, 0};
    mesh.uvs[v + 1] = {0, 1};
    mesh.uvs[v + 2] = {1, 1};
    mesh.uvs[v + 3] = {1, 0};
    for (int k = 0; k < 4; ++k) {
      mesh.normals[v + k] = normal;
      mesh.colors[v + k] = p.color;
    }
  }
  mesh.MarkChanged();
}

const Mesh* ParticleSystemRenderer::drawnMesh() const { return mesh_.vertexCount() ? &mesh_ : nullptr; }

Bounds ParticleSystemRenderer::worldBounds() const {
  Bounds out;
  if (!mesh_.vertexCount()) return out;
  const Bounds& local = mesh_.bounds();
  const glm::mat4 m = transform().localToWorldMatrix();
  for (int i = 0; i < 8; ++i) {
    // The three low bits of `i` choose min or max for x, y and z: 5 (binary 101) takes max x, min
    // y and max z. All eight corners are needed because a rotation can make any of them the
    // outermost.
    const glm::vec3 corner((i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
                           (i & 4) ? local.max.z : local.min.z);
    out.Encapsulate(glm::vec3(m * glm::vec4(corner, 1)));
  }
  return out;
}

void ParticleSystemRenderer::OnWillRender(const Camera& camera) {
  const ParticleSystem* system = gameObject().GetComponent<ParticleSystem>();
  if (!system) {
    // The system has gone from the object, so its last quads must not stay in the mesh.
    if (mesh_.vertexCount()) mesh_.positions.clear();
    return;
  }
  const glm::quat facing = camera.transform().rotation();
  BuildQuads(*system, facing * glm::vec3(1, 0, 0), facing * glm::vec3(0, 1, 0), mesh_);
}

}  // namespace engine
