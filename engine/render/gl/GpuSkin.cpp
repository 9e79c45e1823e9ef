/*
 * Keeps one skinned renderer's vertices on the GPU. Update runs two independent checks: new vertex
 * data is uploaded on a changed count or skin version, and the vertex array is rebuilt on a
 * changed mesh or mesh version. Neither implies the other, because refilling a buffer keeps its
 * name and so the vertex array's link to it.
 */
#include "engine/render/gl/GpuSkin.h"

#include <GLES3/gl3.h>

#include "engine/render/gl/GlContext.h"

namespace engine {

GpuSkin::~GpuSkin() {
  if (!GlContext::Exists()) return;
  if (draw_.vao) glDeleteVertexArrays(1, &draw_.vao);
  if (positionBuffer_) glDeleteBuffers(1, &positionBuffer_);
  if (normalBuffer_) glDeleteBuffers(1, &normalBuffer_);
}

const GpuDraw& GpuSkin::Update(const GpuMesh& gpu, const std::vector<glm::vec3>& positions,
                               const std::vector<glm::vec3>& normals, uint64_t skinVersion) {
  const size_t n = positions.size();
  if (!draw_.vao) {
    glGenVertexArrays(1, &draw_.vao);
    glGenBuffers(1, &positionBuffer_);
    glGenBuffers(1, &normalBuffer_);
  }
  // The count comes from `positions` alone, so `normals` must hold at least as many elements.
  if (bufferVertices_ != n || uploadedSkin_ != skinVersion) {
    glBindVertexArray(0);
    const bool resize = bufferVertices_ != n;
    glBindBuffer(GL_ARRAY_BUFFER, positionBuffer_);
    // A changed count needs new storage: going from 500 to 300 vertices reallocates, while another
    // 300 overwrites in place.
    if (resize) glBufferData(GL_ARRAY_BUFFER, n * sizeof(glm::vec3), positions.data(), GL_DYNAMIC_DRAW);
    else glBufferSubData(GL_ARRAY_BUFFER, 0, n * sizeof(glm::vec3), positions.data());
    glBindBuffer(GL_ARRAY_BUFFER, normalBuffer_);
    if (resize) glBufferData(GL_ARRAY_BUFFER, n * sizeof(glm::vec3), normals.data(), GL_DYNAMIC_DRAW);
    else glBufferSubData(GL_ARRAY_BUFFER, 0, n * sizeof(glm::vec3), normals.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    bufferVertices_ = n;
    uploadedSkin_ = skinVersion;
  }
  // The mesh's UV and index buffers are re-filled when the mesh changes: bind them again then.
  if (boundGpu_ != &gpu || boundVersion_ != gpu.version) {
    draw_.subMeshes = gpu.draw.subMeshes;
    BindVertexArray(draw_.vao, positionBuffer_, normalBuffer_, gpu);
    boundGpu_ = &gpu;
    boundVersion_ = gpu.version;
  }
  return draw_;
}

}  // namespace engine
