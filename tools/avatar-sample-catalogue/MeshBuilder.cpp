/*
 * Collects vertices and triangles from simple shapes into parallel arrays and copies them into an
 * engine mesh. Each shape method emits its points through Vertex, which also records the current
 * tag and computes bone weights, and then joins them through Triangle, which settles the winding
 * and drops slivers. Bones, tag and sub-mesh are running state, so they must be set before the
 * pieces they should affect. Build copies the arrays without clearing them, and AddBlendShape
 * later walks the same vertices in the same order.
 */
#include "tools/avatar-sample-catalogue/MeshBuilder.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

namespace avs {

namespace {

float DistanceToSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
  glm::vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  // Clamping keeps the nearest point between the two ends, and a segment of zero length is treated
  // as the point `a`.
  float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + t * ab));
}

// Two unit vectors perpendicular to `axis` (and to each other), chosen deterministically.
void Basis(const glm::vec3& axis, glm::vec3& u, glm::vec3& v) {
  // The helper must not be parallel to the axis or the cross product vanishes, so an axis close to
  // y switches to x.
  glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  u = glm::normalize(glm::cross(helper, axis));
  v = glm::normalize(glm::cross(axis, u));
}

// A normal too short to normalise becomes straight up instead of a division by zero.
glm::vec3 SafeNormal(const glm::vec3& n) {
  float len = glm::length(n);
  return len > 1e-8f ? n / len : glm::vec3(0, 1, 0);
}

}  // namespace

void MeshBuilder::NextSubMesh() {
  // An empty last list is reused, so repeated calls don't open gaps in the material order.
  if (!subMeshes_.back().empty()) subMeshes_.emplace_back();
}

void MeshBuilder::Vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
  positions_.push_back(p);
  normals_.push_back(SafeNormal(n));
  uvs_.push_back(uv);
  tags_.push_back(tag_);
  engine::BoneWeight w;
  if (!segments_.empty()) {
    // The two nearest segments by inverse squared distance.
    int best[2] = {-1, -1};
    float dist[2] = {1e30f, 1e30f};
    for (size_t i = 0; i < segments_.size(); ++i) {
      float d = DistanceToSegment(p, segments_[i].from, segments_[i].to);
      // Strict comparisons let the earlier segment win a tie.
      if (d < dist[0]) {
        best[1] = best[0], dist[1] = dist[0];
        best[0] = int(i), dist[0] = d;
      } else if (d < dist[1]) {
        best[1] = int(i), dist[1] = d;
      }
    }
    float w0 = 1.0f / (dist[0] * dist[0] + 1e-6f);
    // Two nearest segments of the same bone count as one, so that bone gets the full weight. The
    // small constant keeps a vertex lying exactly on a segment from dividing by zero.
    float w1 = best[1] >= 0 && segments_[size_t(best[1])].bone != segments_[size_t(best[0])].bone
                   ? 1.0f / (dist[1] * dist[1] + 1e-6f)
                   : 0.0f;
    // A far second bone adds little; drop it below 5 % so rigid parts stay rigid.
    float sum = w0 + w1;
    // At distances 0.1 and 0.3 the weights are about 100 and 11, a 90/10 split. At 0.1 and 0.5 the
    // second share is about 4 %, so it is dropped and the sum is reset to keep the first weight at
    // 1.
    if (w1 / sum < 0.05f) w1 = 0, sum = w0;
    w.bone[0] = segments_[size_t(best[0])].bone;
    w.weight[0] = w0 / sum;
    if (w1 > 0) {
      w.bone[1] = segments_[size_t(best[1])].bone;
      w.weight[1] = 1.0f - w.weight[0];
    }
  }
  weights_.push_back(w);
}

void MeshBuilder::Triangle(uint32_t a, uint32_t b, uint32_t c) {
  // The order the shapes pass is only a first try: if the face points against its vertices'
  // normals, two corners are swapped. The normals must therefore be right before the triangle is
  // added.
  glm::vec3 face = glm::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
  glm::vec3 expected = normals_[a] + normals_[b] + normals_[c];
  // Front faces wind clockwise: their normal is cross(b - a, c - a).
  if (glm::dot(face, expected) < 0) std::swap(b, c);
  if (glm::length(face) < 1e-12f) return;  // degenerate (poles of a closed tube or sphere)
  auto& list = subMeshes_.back();
  list.insert(list.end(), {a, b, c});
}

void MeshBuilder::Ellipsoid(const glm::vec3& center, const glm::vec3& radii, int segments, int rings, float polarTo,
                            float azimuthFrom, float azimuthTo) {
  uint32_t base = uint32_t(positions_.size());
  const float polarMax = glm::radians(polarTo);
  for (int r = 0; r <= rings; ++r) {
    float polar = polarMax * float(r) / float(rings);
    // One vertex more than there are segments: the last column of a full turn repeats the first
    // position with u = 1, so the texture doesn't run backwards across the seam.
    for (int s = 0; s <= segments; ++s) {
      float azimuth = glm::radians(azimuthFrom + (azimuthTo - azimuthFrom) * float(s) / float(segments));
      glm::vec3 unit(std::sin(polar) * std::sin(azimuth), std::cos(polar), std::sin(polar) * std::cos(azimuth));
      glm::vec3 p = center + unit * radii;
      // Dividing by the radii keeps normals perpendicular to a stretched surface, where the plain
      // direction from the centre would lean. No radius may be zero.
      glm::vec3 n = unit / radii;  // gradient of the ellipsoid
      Vertex(p, n, {float(s) / float(segments), 1.0f - float(r) / float(rings)});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // Each ring holds segments + 1 vertices: with 12 segments, the vertex below index 0 is index
      // 13.
      uint32_t i0 = base + uint32_t(r * (segments + 1) + s), i1 = i0 + 1;
      uint32_t i2 = i0 + uint32_t(segments + 1), i3 = i2 + 1;
      Triangle(i0, i2, i1);
      Triangle(i1, i2, i3);
    }
}

void MeshBuilder::Tube(const glm::vec3& a, const glm::vec3& b, float ra, float rb, int sides, int rings, bool caps,
                       float flatten) {
  glm::vec3 axis = SafeNormal(b - a);
  glm::vec3 u, v;
  Basis(axis, u, v);
  uint32_t base = uint32_t(positions_.size());
  // Tilts the side normals towards the narrower end: radii 0.02 and 0.01 over a length of 0.1 give
  // 0.1 along the axis.
  float slope = (ra - rb) / std::max(glm::length(b - a), 1e-6f);
  for (int r = 0; r <= rings; ++r) {
    float t = float(r) / float(rings);
    glm::vec3 c = a + (b - a) * t;
    float radius = ra + (rb - ra) * t;
    for (int s = 0; s <= sides; ++s) {
      float angle = glm::two_pi<float>() * float(s) / float(sides);
      glm::vec3 radial = std::cos(angle) * u + std::sin(angle) * v * flatten;
      // The flattened direction is multiplied in the position and divided in the normal, for the
      // same reason as in Ellipsoid, so `flatten` must not be zero.
      glm::vec3 n = std::cos(angle) * u + std::sin(angle) * v / flatten + axis * slope;
      Vertex(c + radial * radius, n, {float(s) / float(sides), t});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < sides; ++s) {
      uint32_t i0 = base + uint32_t(r * (sides + 1) + s), i1 = i0 + 1;
      uint32_t i2 = i0 + uint32_t(sides + 1), i3 = i2 + 1;
      Triangle(i0, i1, i2);
      Triangle(i1, i3, i2);
    }
  if (!caps) return;
  for (int end = 0; end < 2; ++end) {
    glm::vec3 c = end == 0 ? a : b;
    float radius = end == 0 ? ra : rb;
    glm::vec3 n = end == 0 ? -axis : axis;
    // Caps get their own vertices because the rim needs the flat end normal, while the side's
    // vertices at the same places point outwards.
    uint32_t centre = uint32_t(positions_.size());
    Vertex(c, n, {0.5f, 0.5f});
    for (int s = 0; s <= sides; ++s) {
      float angle = glm::two_pi<float>() * float(s) / float(sides);
      glm::vec3 radial = std::cos(angle) * u + std::sin(angle) * v * flatten;
      Vertex(c + radial * radius, n, {0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle)});
    }
    for (int s = 0; s < sides; ++s) Triangle(centre, centre + 1 + uint32_t(s), centre + 2 + uint32_t(s));
  }
}

void MeshBuilder::Box(const glm::vec3& center, const glm::vec3& size) {
  glm::vec3 h = size * 0.5f;
  const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
      glm::vec3 n = axes[axis] * float(sign);
      // The other two axes follow in cyclic order, and each face has four vertices of its own so
      // that edges stay hard.
      glm::vec3 right = axes[(axis + 1) % 3] * h[(axis + 1) % 3];
      glm::vec3 up = axes[(axis + 2) % 3] * h[(axis + 2) % 3];
      glm::vec3 c = center + n * h[axis];
      uint32_t base = uint32_t(positions_.size());
      Vertex(c - right - up, n, {0, 0});
      Vertex(c + right - up, n, {1, 0});
      Vertex(c + right + up, n, {1, 1});
      Vertex(c - right + up, n, {0, 1});
      Triangle(base, base + 1, base + 2);
      Triangle(base, base + 2, base + 3);
    }
}

void MeshBuilder::Quad(const glm::vec3& center, const glm::vec3& right, const glm::vec3& up, bool twoSided) {
  // With right along +x and up along +y this gives -z, so a one-sided quad is seen from that side.
  // The back face repeats the vertices because each one holds a single normal.
  glm::vec3 n = SafeNormal(glm::cross(up, right));
  for (int side = 0; side < (twoSided ? 2 : 1); ++side) {
    glm::vec3 normal = side == 0 ? n : -n;
    uint32_t base = uint32_t(positions_.size());
    Vertex(center - right - up, normal, {0, 0});
    Vertex(center + right - up, normal, {1, 0});
    Vertex(center + right + up, normal, {1, 1});
    Vertex(center - right + up, normal, {0, 1});
    Triangle(base, base + 1, base + 2);
    Triangle(base, base + 2, base + 3);
  }
}

void MeshBuilder::PlanarUv(size_t first, const glm::vec3& center, const glm::vec2& halfSize) {
  // Read vertexCount before adding a piece and pass it as `first` to remap that piece and whatever
  // follows it.
  for (size_t i = first; i < positions_.size(); ++i) {
    glm::vec3 d = positions_[i] - center;
    // Points beyond `halfSize` are held at the texture's edge. Neither half size may be zero.
    uvs_[i] = {std::clamp(0.5f + 0.5f * d.x / halfSize.x, 0.0f, 1.0f), std::clamp(0.5f + 0.5f * d.y / halfSize.y, 0.0f, 1.0f)};
  }
}

std::shared_ptr<engine::Mesh> MeshBuilder::Build(std::string name, std::vector<glm::mat4> bindPoses) const {
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = std::move(name);
  mesh->positions = positions_;
  mesh->normals = normals_;
  mesh->uvs = uvs_;
  // Empty lists are skipped, so a trailing NextSubMesh adds no sub-mesh.
  for (const auto& list : subMeshes_)
    if (!list.empty()) mesh->subMeshes.push_back(list);
  // Without bind poses the weights are left out too, even if SetBones was used, so the mesh comes
  // out unskinned.
  if (!bindPoses.empty()) {
    mesh->boneWeights = weights_;
    mesh->bindPoses = std::move(bindPoses);
  }
  return mesh;
}

void MeshBuilder::AddBlendShape(engine::Mesh& mesh, const MeshBuilder& source, std::string name,
                                const std::function<glm::vec3(const glm::vec3&, int)>& delta) {
  engine::BlendShape shape;
  shape.name = std::move(name);
  engine::BlendShapeFrame frame;
  frame.weight = 100;
  // Deltas match the mesh by vertex index, so `source` has to be the builder the mesh came from,
  // with no vertices added since Build.
  frame.deltaPositions.reserve(source.positions_.size());
  for (size_t i = 0; i < source.positions_.size(); ++i)
    frame.deltaPositions.push_back(delta(source.positions_[i], source.tags_[i]));
  shape.frames.push_back(std::move(frame));
  mesh.blendShapes.push_back(std::move(shape));
}

}  // namespace avs
