/*
 * Converts meshes, node transforms, skin matrices and image bytes of a glTF document into the
 * engine's records. ReadMesh does most of the work: it appends each distinct set of vertex
 * accessors to one shared vertex list, rebases each primitive's indices onto it, then pads and
 * converts the attributes at the end. GltfAccessors supplies the raw numbers and GltfFrame the
 * change of frame, which has to happen exactly once per value because a second call would undo it.
 * No state is kept between calls.
 */
#include "engine/gltf/GltfImport.h"

#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/gltf/GltfAccessors.h"
#include "engine/gltf/GltfFrame.h"

namespace engine {

namespace {

// Only grows, never cuts. It keeps entry i of an attribute list belonging to vertex i when earlier
// primitives lack the attribute: if 10 vertices came without colors, the list gets 10 fill values
// before the next block's colors.
template <class T>
void PadTo(std::vector<T>& list, size_t size, const T& value) {
  if (list.size() < size) list.resize(size, value);
}

// The floats of list[at] .. list[at + count - 1].
template <class T>
std::span<float> Floats(std::vector<T>& list, size_t at, size_t count) {
  // For glm::vec3, at = 10 and count = 4 give 12 floats starting at float 30. The span points into
  // the list's storage, so the list must have its final size first; a later resize can leave the
  // span dangling.
  return {reinterpret_cast<float*>(list.data() + at), count * (sizeof(T) / sizeof(float))};
}

// Reads attribute `semantic` of a primitive (if present) and appends `count` values at the end of
// `list`, first padding `list` to `base` with `fill`.
// T is a vector of N floats: the accessor's values are read straight into the list's new elements.
template <class T, int N>
Result<void> Append(const GltfDocument& d, const std::map<std::string, int>& attributes, const char* semantic,
                    size_t base, size_t count, const T& fill, std::vector<T>& list, const std::string& path) {
  // The span treats elements as N floats in a row, so a vector type with padding, such as a
  // 16-byte vec3, must not compile here.
  static_assert(sizeof(T) == N * sizeof(float));
  auto it = attributes.find(semantic);
  // An absent attribute leaves the list as it is, possibly empty; a later block or the end of
  // ReadMesh fills the gap.
  if (it == attributes.end()) return {};
  auto values = GltfAccessors::Count(d, it->second, N);
  if (!values) return Fail(values.error());
  if (*values != count)
    return Fail("GLB: " + path + "." + semantic + " has " + std::to_string(*values) + " values for " +
                std::to_string(count) + " vertices");
  // Padding comes before `at` is taken, so the new values start at `base`, level with the block's
  // positions.
  PadTo(list, base, fill);
  const size_t at = list.size();
  list.resize(at + count);
  return GltfAccessors::ReadFloats(d, it->second, N, Floats(list, at, count));
}

}  // namespace

// Positions are mirrored as each block is read, the other attributes after the loop. Fill values
// are therefore given in glTF's terms and converted along with the real ones: a filled UV of (0,
// 0) ends up as (0, 1). Any error abandons the whole mesh.
Result<GltfMeshData> GltfImport::ReadMesh(const GltfDocument& d, int meshIndex) {
  auto fail = [](const std::string& message) { return Fail("GLB: " + message); };
  if (meshIndex < 0 || size_t(meshIndex) >= d.meshes.size())
    return fail("mesh " + std::to_string(meshIndex) + " out of range (" + std::to_string(d.meshes.size()) + " meshes)");
  const auto& mesh = d.meshes[size_t(meshIndex)];
  std::string meshPath = "meshes[" + std::to_string(meshIndex) + "]";
  GltfMeshData out;
  out.name = mesh.name;

  size_t targetCount = mesh.primitives.empty() ? 0 : mesh.primitives[0].targets.size();
  out.blendShapes.resize(targetCount);
  const GltfDocument::Json* names = nullptr;
  if (mesh.extras.is_object()) {
    auto it = mesh.extras.find("targetNames");
    if (it != mesh.extras.end() && it->is_array()) names = &*it;
  }
  // Falls back per target, so a short or partly invalid name list still helps: three targets with
  // names ["smile", 5] become "smile", "target_1" and "target_2".
  for (size_t t = 0; t < targetCount; ++t) {
    if (names && t < names->size() && (*names)[t].is_string()) out.blendShapes[t].name = (*names)[t].get<std::string>();
    else out.blendShapes[t].name = "target_" + std::to_string(t);
  }

  // Vertex blocks already read, by their attribute and target maps, so shared accessors are read once.
  struct Block {
    // Points into the document, which stays unchanged during the call.
    const GltfDocument::Primitive* primitive;
    size_t base, count;
  };
  std::vector<Block> blocks;
  bool anyNormalDelta = false;

  for (size_t k = 0; k < mesh.primitives.size(); ++k) {
    const auto& prim = mesh.primitives[k];
    std::string path = meshPath + ".primitives[" + std::to_string(k) + "]";
    if (prim.mode != GltfDocument::kTriangles)
      return fail(path + ".mode " + std::to_string(prim.mode) + " is not supported (triangles only)");
    auto pos = prim.attributes.find("POSITION");
    if (pos == prim.attributes.end()) return fail(path + ": POSITION is required");

    // Compares accessor indexes, not vertex contents, and both maps must match. Two primitives
    // with {POSITION: 0, NORMAL: 1} and equal targets share one block, while one with only
    // {POSITION: 0} gets its own copy of those positions.
    const Block* block = nullptr;
    for (const auto& b : blocks)
      if (b.primitive->attributes == prim.attributes && b.primitive->targets == prim.targets) block = &b;
    if (!block) {
      auto vertices = GltfAccessors::Count(d, pos->second, 3);
      if (!vertices) return Fail(vertices.error());
      const size_t base = out.positions.size(), count = size_t(*vertices);
      out.positions.resize(base + count);
      if (auto r = GltfAccessors::ReadFloats(d, pos->second, 3, Floats(out.positions, base, count)); !r)
        return Fail(r.error());
      for (size_t i = base; i < base + count; ++i) out.positions[i] = GltfFrame::Point(out.positions[i]);
      const auto& a = prim.attributes;
      if (auto r = Append<glm::vec3, 3>(d, a, "NORMAL", base, count, glm::vec3(0, 1, 0), out.normals, path); !r)
        return Fail(r.error());
      if (auto r = Append<glm::vec4, 4>(d, a, "TANGENT", base, count, glm::vec4(1, 0, 0, 1), out.tangents, path); !r)
        return Fail(r.error());
      if (auto r = Append<glm::vec2, 2>(d, a, "TEXCOORD_0", base, count, glm::vec2(0), out.uv0, path); !r)
        return Fail(r.error());
      if (auto r = Append<glm::vec2, 2>(d, a, "TEXCOORD_1", base, count, glm::vec2(0), out.uv1, path); !r)
        return Fail(r.error());
      if (auto r = Append<glm::vec4, 4>(d, a, "WEIGHTS_0", base, count, glm::vec4(0), out.weights, path); !r)
        return Fail(r.error());
      // Read by hand because the width varies: VEC3 colors get alpha 1. The accessor index is used
      // directly, which relies on the document having been checked.
      if (auto c = a.find("COLOR_0"); c != a.end()) {
        int n = GltfDocument::ComponentCount(d.accessors[size_t(c->second)].type);
        if (n != 3 && n != 4) return fail(path + ".COLOR_0 must be VEC3 or VEC4");
        auto colors = GltfAccessors::ReadFloats(d, c->second, n);
        if (!colors) return Fail(colors.error());
        const std::vector<float>& v = *colors;
        if (v.size() != count * size_t(n)) return fail(path + ".COLOR_0 count differs from POSITION");
        PadTo(out.colors, base, glm::vec4(1));
        for (size_t i = 0; i < count; ++i)
          out.colors.push_back({v[i * n], v[i * n + 1], v[i * n + 2], n == 4 ? v[i * n + 3] : 1.0f});
      }
      if (auto j = a.find("JOINTS_0"); j != a.end()) {
        auto joints = GltfAccessors::ReadUints(d, j->second, 4);
        if (!joints) return Fail(joints.error());
        const std::vector<uint32_t>& v = *joints;
        if (v.size() != count * 4) return fail(path + ".JOINTS_0 count differs from POSITION");
        PadTo(out.joints, base, glm::uvec4(0));
        for (size_t i = 0; i < count; ++i) out.joints.push_back({v[i * 4], v[i * 4 + 1], v[i * 4 + 2], v[i * 4 + 3]});
      }
      for (size_t t = 0; t < prim.targets.size(); ++t) {
        auto& shape = out.blendShapes[t];
        std::string tp = path + ".targets[" + std::to_string(t) + "]";
        // Pads up to this block even when the target has no POSITION. The second PadTo below then
        // gives the block zero deltas, so its vertices stay put in this shape.
        PadTo(shape.deltaPositions, base, glm::vec3(0));
        if (auto r = Append<glm::vec3, 3>(d, prim.targets[t], "POSITION", base, count, glm::vec3(0),
                                          shape.deltaPositions, tp);
            !r)
          return Fail(r.error());
        if (prim.targets[t].count("NORMAL")) {
          // One target with normals is enough to give every shape of the mesh a full-length
          // deltaNormals list at the end.
          anyNormalDelta = true;
          if (auto r =
                  Append<glm::vec3, 3>(d, prim.targets[t], "NORMAL", base, count, glm::vec3(0), shape.deltaNormals, tp);
              !r)
            return Fail(r.error());
        }
        PadTo(shape.deltaPositions, base + count, glm::vec3(0));
      }
      blocks.push_back({&prim, base, count});
      // Taken after push_back, which may move the vector's elements.
      block = &blocks.back();
    }

    GltfMeshData::SubMesh sub;
    sub.material = prim.material;
    if (prim.indices >= 0) {
      auto indices = GltfAccessors::ReadUints(d, prim.indices, 1);
      if (!indices) return Fail(indices.error());
      sub.indices = std::move(*indices);
    } else {
      // Without an index accessor the vertices are used in order, still counted from the block's
      // start like indices read from a file.
      sub.indices.resize(block->count);
      for (size_t i = 0; i < block->count; ++i) sub.indices[i] = uint32_t(i);
    }
    if (sub.indices.size() % 3 != 0)
      return fail(path + ": " + std::to_string(sub.indices.size()) + " indices do not make whole triangles");
    // Checked against the block before the base is added, so a primitive can't reach another's
    // vertices. With base 100 and 4 vertices, index 3 becomes 103 and index 4 fails.
    for (auto& index : sub.indices) {
      if (index >= block->count)
        return fail(path + ": index " + std::to_string(index) + " out of range (" + std::to_string(block->count) + " vertices)");
      index += uint32_t(block->base);
    }
    // Each sub-mesh owns its index list, so it is flipped once even when its vertices are shared.
    GltfFrame::FlipWinding(sub.indices);
    out.subMeshes.push_back(std::move(sub));
  }

  size_t n = out.positions.size();
  // Covers attributes missing from the last blocks. The empty check keeps an attribute that no
  // primitive had empty, rather than inventing one.
  if (!out.normals.empty()) PadTo(out.normals, n, glm::vec3(0, 1, 0));
  if (!out.tangents.empty()) PadTo(out.tangents, n, glm::vec4(1, 0, 0, 1));
  if (!out.uv0.empty()) PadTo(out.uv0, n, glm::vec2(0));
  if (!out.uv1.empty()) PadTo(out.uv1, n, glm::vec2(0));
  if (!out.colors.empty()) PadTo(out.colors, n, glm::vec4(1));
  // Joints and weights come as a pair: if either was read, both lists reach full length, with
  // zeros for vertices without skinning.
  if (!out.joints.empty() || !out.weights.empty()) {
    PadTo(out.joints, n, glm::uvec4(0));
    PadTo(out.weights, n, glm::vec4(0));
  }
  for (auto& v : out.normals) v = GltfFrame::Point(v);
  for (auto& v : out.tangents) v = GltfFrame::Tangent(v);
  for (auto& v : out.uv0) v = GltfFrame::Uv(v);
  for (auto& v : out.uv1) v = GltfFrame::Uv(v);
  // A delta mirrors like a point because the mirror is linear: mirroring position plus delta
  // equals adding the mirrored delta to the mirrored position.
  for (auto& shape : out.blendShapes) {
    PadTo(shape.deltaPositions, n, glm::vec3(0));
    if (anyNormalDelta) PadTo(shape.deltaNormals, n, glm::vec3(0));
    for (auto& v : shape.deltaPositions) v = GltfFrame::Point(v);
    for (auto& v : shape.deltaNormals) v = GltfFrame::Point(v);
  }
  return out;
}

GltfPose GltfImport::NodePose(const GltfDocument::Node& node) {
  GltfPose pose;
  if (node.hasMatrix) {
    glm::mat4 m;
    // Both sides are column-major, so element i goes to element i without a transpose.
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = float(node.matrix[size_t(i)]);
    m = GltfFrame::Matrix(m);
    glm::vec3 skew;
    glm::vec4 perspective;
    // Skew and perspective are dropped, as GltfPose has no place for them. A matrix that can't be
    // decomposed, for example one with zero scale on an axis, gives the identity pose instead of a
    // half-written one.
    if (glm::decompose(m, pose.scale, pose.rotation, pose.position, skew, perspective)) return pose;
    return GltfPose{};
  }
  pose.position = GltfFrame::Point({float(node.translation[0]), float(node.translation[1]), float(node.translation[2])});
  // The constructor takes w first, while glTF stores it last.
  glm::quat q(float(node.rotation[3]), float(node.rotation[0]), float(node.rotation[1]), float(node.rotation[2]));
  float len = glm::length(q);
  // Normalizes first, so a stored (0, 0, 0, 2) becomes the identity. A zero quaternion has no
  // direction and would divide by zero, so it also becomes the identity.
  pose.rotation = len > 0 ? GltfFrame::Rotation(q / len) : glm::quat(1, 0, 0, 0);
  // Scale needs no conversion: negating z before and after a scale along the axes cancels out.
  pose.scale = {float(node.scale[0]), float(node.scale[1]), float(node.scale[2])};
  return pose;
}

Result<std::vector<glm::mat4>> GltfImport::InverseBindMatrices(const GltfDocument& d, int skin) {
  if (skin < 0 || size_t(skin) >= d.skins.size()) return Fail("GLB: skin " + std::to_string(skin) + " out of range");
  const auto& s = d.skins[size_t(skin)];
  std::vector<glm::mat4> out(s.joints.size(), glm::mat4(1.0f));
  if (s.inverseBindMatrices < 0) return out;
  auto read = GltfAccessors::ReadFloats(d, s.inverseBindMatrices, 16);
  if (!read) return Fail(read.error());
  const std::vector<float>& values = *read;
  // Surplus matrices are accepted and ignored; only too few is an error.
  if (values.size() < out.size() * 16)
    return Fail("GLB: skins[" + std::to_string(skin) + "] has fewer inverse bind matrices than joints");
  // The same S * m * S as for node matrices, so the result is still the inverse of the converted
  // bind matrix.
  for (size_t j = 0; j < out.size(); ++j) out[j] = GltfFrame::Matrix(glm::make_mat4(values.data() + j * 16));
  return out;
}

// Returns a view into the document, not a copy, so the document must outlive it and keep its
// buffers unchanged.
std::span<const uint8_t> GltfImport::ImageBytes(const GltfDocument& d, int image) {
  if (image < 0 || size_t(image) >= d.images.size()) return {};
  const auto& im = d.images[size_t(image)];
  if (im.bufferView < 0) return im.embedded;
  if (size_t(im.bufferView) >= d.bufferViews.size()) return {};
  const auto& bv = d.bufferViews[size_t(im.bufferView)];
  if (bv.buffer < 0 || size_t(bv.buffer) >= d.buffers.size()) return {};
  const auto& data = d.buffers[size_t(bv.buffer)].data;
  // Compares by subtraction because offset plus length could wrap around in 64 bits. The first
  // test keeps the subtraction from going below zero: with 100 bytes and offset 10, a length up to
  // 90 passes.
  if (bv.byteOffset > data.size() || bv.byteLength > data.size() - bv.byteOffset) return {};
  return std::span<const uint8_t>(data.data() + bv.byteOffset, size_t(bv.byteLength));
}

}  // namespace engine
