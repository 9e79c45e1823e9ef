/*
 * Builds each mesh as parallel arrays of positions, normals and UVs, with one index list in a
 * single submesh. Box gives every face its own four corners, so normals stay flat and edges sharp.
 * Sphere and Column lay out a grid of vertex rows and join neighbouring rows with two triangles
 * per cell.
 */
#include "engine/render/Primitives.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace engine::primitives {

namespace {

constexpr float kPi = 3.14159265358979f;

// Adds the quad a-b-c-d (clockwise seen from the front) as two triangles.
void AddQuad(std::vector<uint32_t>& tris, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  tris.insert(tris.end(), {a, b, c, a, c, d});
}

}  // namespace

std::shared_ptr<Mesh> Box(const glm::vec3& size) {
  auto m = std::make_shared<Mesh>();
  m->name = "Box";
  m->subMeshes.resize(1);
  const glm::vec3 h = size * 0.5f;
  // Each face: outward normal n, seen from outside with u to the right and v up. In the engine's
  // left-handed frame that means u x v = -n, and a, b, c, d = (-u-v), (-u+v), (u+v), (u-v) runs
  // clockwise on screen.
  const glm::vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (const glm::vec3& n : normals) {
    // The top and bottom faces have normals along y, where an up vector of y would make the cross
    // product zero, so they use z.
    const glm::vec3 v = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::vec3 u = glm::cross(v, n);
    // For these unit vectors v x n yields u x v = n, the opposite of what the winding needs. For n
    // = (0, 0, -1), u starts as (-1, 0, 0) and becomes (1, 0, 0).
    if (glm::dot(glm::cross(u, v), n) > 0) u = -u;
    const uint32_t base = static_cast<uint32_t>(m->positions.size());
    const glm::vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const glm::vec3 corners[4] = {-u - v, -u + v, u + v, u - v};
    for (int i = 0; i < 4; ++i) {
      // n plus a corner has components of 1 or -1, which the half size scales. With size (2, 4,
      // 6), corner a of the -z face is (-1, -1, -1) * (1, 2, 3) = (-1, -2, -3).
      m->positions.push_back((n + corners[i]) * h);
      m->normals.push_back(n);
      m->uvs.push_back(uv[i]);
    }
    AddQuad(m->subMeshes[0], base, base + 1, base + 2, base + 3);
  }
  return m;
}

std::shared_ptr<Mesh> Quad(float width, float height) {
  auto m = std::make_shared<Mesh>();
  m->name = "Quad";
  const float x = width * 0.5f, y = height * 0.5f;
  m->positions = {{-x, -y, 0}, {-x, y, 0}, {x, y, 0}, {x, -y, 0}};
  m->normals.assign(4, glm::vec3(0, 0, -1));
  m->uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  m->subMeshes = {{0, 1, 2, 0, 2, 3}};
  return m;
}

std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings) {
  segments = std::max(segments, 3);
  // With a single ring both pole tests below would drop their triangles and leave the mesh empty.
  rings = std::max(rings, 2);
  auto m = std::make_shared<Mesh>();
  m->name = "Sphere";
  for (int r = 0; r <= rings; ++r) {
    const float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);  // from the top pole
    // The last vertex of a row repeats the first one's position with u = 1 instead of 0; sharing
    // it would squeeze the whole texture backwards into the last segment.
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      m->positions.push_back(n * radius);
      m->normals.push_back(n);
      m->uvs.push_back({static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings});
    }
  }
  m->subMeshes.resize(1);
  auto& tris = m->subMeshes[0];
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // a and b are neighbours on the upper row, c and d lie below them. With 4 segments a row has
      // 5 vertices, so r = 1, s = 2 gives a = 7, b = 8, c = 12, d = 13.
      const uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
      // At the top pole a and b coincide, at the bottom pole c and d do, so the triangle using
      // both would have no area. With 8 segments and 4 rings, 64 triangles less 16 leaves 48.
      if (r != 0) tris.insert(tris.end(), {a, b, c});
      if (r != rings - 1) tris.insert(tris.end(), {b, d, c});
    }
  return m;
}

std::shared_ptr<Mesh> Column(float radius, float height, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  auto m = std::make_shared<Mesh>();
  m->name = "Column";
  for (int r = 0; r <= rings; ++r) {
    const float y = height * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      // The side is vertical, so normals are horizontal. No caps are added: both ends stay open.
      const glm::vec3 n(std::cos(phi), 0, std::sin(phi));
      m->positions.push_back(glm::vec3(n.x * radius, y, n.z * radius));
      m->normals.push_back(n);
      m->uvs.push_back({static_cast<float>(s) / segments, static_cast<float>(r) / rings});
    }
  }
  m->subMeshes.resize(1);
  auto& tris = m->subMeshes[0];
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
      // Rows climb here, whereas the sphere's descend, so c lies above a and the index order is
      // reversed to keep the front faces outside.
      tris.insert(tris.end(), {a, c, b, b, c, d});
    }
  return m;
}

}  // namespace engine::primitives
