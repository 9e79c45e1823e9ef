/*
 * Copies a Mesh into GL buffers and a vertex array, and refreshes them when the mesh's version
 * number changes. For is the way in: it creates the GpuMesh held by the mesh and calls Update,
 * which validates, uploads and then has BindVertexArray record the attribute layout.
 */
#include "engine/render/gl/GpuMesh.h"

#include <GLES3/gl3.h>

#include "engine/log/Debug.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/Mesh.h"

namespace engine {

GpuMesh::~GpuMesh() {
  if (!GlContext::Exists()) return;
  if (draw.vao) glDeleteVertexArrays(1, &draw.vao);
  const GLuint buffers[] = {positions, normals, uvs, indices, colors};
  for (GLuint b : buffers)
    if (b) glDeleteBuffers(1, &b);
}

// Locations 0 to 3 match the scene vertex shader. Positions and normals are parameters, so a
// caller can pair other buffers with the UVs, colours and indices of gpu.
void BindVertexArray(unsigned vao, unsigned positionBuffer, unsigned normalBuffer, const GpuMesh& gpu) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, positionBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, normalBuffer);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  if (gpu.hasUVs) {
    glBindBuffer(GL_ARRAY_BUFFER, gpu.uvs);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  } else {
    // A mesh that lost its UVs would otherwise keep reading the old buffer through this vertex
    // array.
    glDisableVertexAttribArray(2);
  }
  if (gpu.hasColors) {
    glBindBuffer(GL_ARRAY_BUFFER, gpu.colors);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  } else {
    glDisableVertexAttribArray(3);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
  // The vertex array is released first: it stores the index buffer binding, which must stay in it.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool GpuMesh::Update(const Mesh& mesh) {
  if (version == mesh.version()) return valid;
  // Stored before validation, so an invalid mesh is not checked again until its version changes.
  version = mesh.version();
  auto checked = mesh.Validate();
  valid = checked.ok();
  if (!valid) {
    if (!warned) Debug::LogWarning("Render: " + checked.error() + "; not drawn");
    // Never reset, so one GpuMesh warns once even if later versions are invalid too.
    warned = true;
    return false;
  }
  const std::vector<glm::vec3>& baseNormals = mesh.shadingNormals();
  glBindVertexArray(0);  // the index buffer binding below must not land in a bound vertex array
  if (!positions) {
    GLuint b[4];
    glGenBuffers(4, b);
    positions = b[0];
    normals = b[1];
    uvs = b[2];
    indices = b[3];
    glGenVertexArrays(1, &draw.vao);
  }
  const size_t n = mesh.positions.size();
  glBindBuffer(GL_ARRAY_BUFFER, positions);
  glBufferData(GL_ARRAY_BUFFER, n * sizeof(glm::vec3), mesh.positions.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, normals);
  glBufferData(GL_ARRAY_BUFFER, n * sizeof(glm::vec3), baseNormals.data(), GL_STATIC_DRAW);
  hasUVs = !mesh.uvs.empty();
  if (hasUVs) {
    glBindBuffer(GL_ARRAY_BUFFER, uvs);
    glBufferData(GL_ARRAY_BUFFER, n * sizeof(float) * 2, mesh.uvs.data(), GL_STATIC_DRAW);
  }
  hasColors = !mesh.colors.empty();
  if (hasColors) {
    // Made on first need, since many meshes may carry no colours.
    if (!colors) glGenBuffers(1, &colors);
    glBindBuffer(GL_ARRAY_BUFFER, colors);
    glBufferData(GL_ARRAY_BUFFER, n * sizeof(float) * 4, mesh.colors.data(), GL_DYNAMIC_DRAW);
  }
  size_t total = 0;
  for (const auto& s : mesh.subMeshes) total += s.size();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
  // Reserves room for all submeshes, which the loop below fills one after another.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, total * sizeof(uint32_t), nullptr, GL_STATIC_DRAW);
  draw.subMeshes.clear();
  size_t offset = 0;
  for (const auto& s : mesh.subMeshes) {
    if (!s.empty())
      glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, offset * sizeof(uint32_t), s.size() * sizeof(uint32_t), s.data());
    // Submeshes of 6 and 3 indices become the ranges (0, 6) and (6, 3), the second uploaded at
    // byte 24. An empty one still gets a range, so positions in this list match mesh.subMeshes.
    draw.subMeshes.push_back({static_cast<int>(offset), static_cast<int>(s.size())});
    offset += s.size();
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  BindVertexArray(draw.vao, positions, normals, *this);
  return true;
}

// Null means do not draw: there is no context yet, or the mesh is invalid.
GpuMesh* GpuMesh::For(const Mesh& mesh) {
  if (!GlContext::Exists()) return nullptr;
  if (!mesh.gpu_) mesh.gpu_ = std::make_unique<GpuMesh>();
  return mesh.gpu_->Update(mesh) ? mesh.gpu_.get() : nullptr;
}

}  // namespace engine
