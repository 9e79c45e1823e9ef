/*
 * Collects nodes, meshes, skins, images and materials into one document, converting geometry to
 * glTF's frame on the way. The Add methods append to document_ and return the new element's index,
 * which later calls use to refer to it, so a parent must be added before its children. Binary data
 * goes through View, which appends it to buffer 0, and Accessor, which describes it; FloatAccessor
 * joins the two and can add bounds. Finish hands the document over and ends the builder's use.
 */
#include "engine/gltf/GltfBuilder.h"

#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "engine/gltf/GltfFrame.h"

namespace engine {

// Buffer 0 and scene 0 must exist from the start, since View and AddNode index them without a
// check.
GltfBuilder::GltfBuilder() {
  document_.asset.generator = "avatarscene";
  document_.buffers.emplace_back();
  document_.scenes.emplace_back();
  document_.scene = 0;
}

// A parent of 0 or more must be an index that was already returned; it is not checked against the
// node count.
int GltfBuilder::AddNode(std::string name, const GltfPose& pose, int parent) {
  GltfDocument::Node n;
  n.name = std::move(name);
  glm::vec3 p = GltfFrame::Point(pose.position);
  // glTF requires unit quaternions, so any drift in the pose's rotation is removed before the
  // conversion.
  glm::quat q = GltfFrame::Rotation(glm::normalize(pose.rotation));
  // "+ 0.0" turns the mirror's negative zeros into zeros.
  n.translation = {p.x + 0.0, p.y + 0.0, p.z + 0.0};
  n.rotation = {q.x + 0.0, q.y + 0.0, q.z + 0.0, q.w + 0.0};
  n.scale = {pose.scale.x, pose.scale.y, pose.scale.z};
  int index = int(document_.nodes.size());
  document_.nodes.push_back(std::move(n));
  // Each node is listed in exactly one place, its parent's children or the scene's roots, which
  // keeps the graph a tree.
  if (parent >= 0) document_.nodes[size_t(parent)].children.push_back(index);
  else document_.scenes[0].nodes.push_back(index);
  return index;
}

// Copies the bytes, so the caller's array can be reused or freed straight after the call. A target
// of 0 means neither vertex nor index data.
int GltfBuilder::View(const void* data, size_t bytes, int target) {
  auto& buffer = document_.buffers[0].data;
  // Pads the end of the previous view, so 5 bytes become 8. glTF wants offsets to be multiples of
  // the component size, and four suits each type used here.
  buffer.resize((buffer.size() + 3) / 4 * 4, 0);
  GltfDocument::BufferView v;
  v.buffer = 0;
  // Taken after the padding and before the insert, so it is where the new data begins.
  v.byteOffset = buffer.size();
  v.byteLength = bytes;
  v.target = target;
  const auto* p = static_cast<const uint8_t*>(data);
  buffer.insert(buffer.end(), p, p + bytes);
  document_.bufferViews.push_back(v);
  return int(document_.bufferViews.size() - 1);
}

// Each accessor gets a view of its own, so the view's offset alone places the data. The caller
// must pass a count that fits the view's bytes.
int GltfBuilder::Accessor(int view, int componentType, uint64_t count, const char* type, bool normalized) {
  GltfDocument::Accessor a;
  a.bufferView = view;
  a.componentType = componentType;
  a.count = count;
  a.type = type;
  a.normalized = normalized;
  document_.accessors.push_back(std::move(a));
  return int(document_.accessors.size() - 1);
}

int GltfBuilder::FloatAccessor(const std::vector<float>& values, const char* type, int components, int target,
                               bool bounds) {
  int view = View(values.data(), values.size() * sizeof(float), target);
  // The count is in elements, not floats: 12 values of VEC3 give 4.
  int index = Accessor(view, GltfDocument::kFloat, values.size() / size_t(components), type);
  if (bounds && !values.empty()) {
    auto& a = document_.accessors[size_t(index)];
    a.min.assign(size_t(components), 0);
    a.max.assign(size_t(components), 0);
    for (int c = 0; c < components; ++c) {
      // Starts from the first element instead of 0, otherwise values from 2 to 5 would get a
      // minimum of 0. The values are already converted, so the bounds match the stored data.
      float lo = values[size_t(c)], hi = values[size_t(c)];
      for (size_t i = size_t(c); i < values.size(); i += size_t(components)) {
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
      }
      a.min[size_t(c)] = lo;
      a.max[size_t(c)] = hi;
    }
  }
  return index;
}

// Writes the vertex arrays once, then the blend shapes, then one index array per sub-mesh. The
// position count n rules the rest: an optional array of another length is left out of the mesh.
int GltfBuilder::AddMesh(const GltfMeshData& mesh) {
  GltfDocument::Mesh m;
  m.name = mesh.name;
  const size_t n = mesh.positions.size();
  std::map<std::string, int> attributes;
  // One scratch array serves all the attributes. That works because FloatAccessor copies it into
  // the buffer before the next flatten clears it.
  std::vector<float> flat;
  auto flatten = [&](const auto& list, int components, auto&& convert) {
    flat.clear();
    flat.reserve(list.size() * size_t(components));
    for (const auto& item : list) {
      auto v = convert(item);
      for (int c = 0; c < components; ++c) flat.push_back(v[c]);
    }
  };
  auto same = [](const auto& v) { return v; };

  flatten(mesh.positions, 3, [](const glm::vec3& v) { return GltfFrame::Point(v); });
  attributes["POSITION"] = FloatAccessor(flat, "VEC3", 3, GltfDocument::kArrayBuffer, true);
  if (mesh.normals.size() == n && n > 0) {
    flatten(mesh.normals, 3, [](const glm::vec3& v) { return GltfFrame::Point(v); });
    attributes["NORMAL"] = FloatAccessor(flat, "VEC3", 3, GltfDocument::kArrayBuffer, false);
  }
  if (mesh.tangents.size() == n && n > 0) {
    flatten(mesh.tangents, 4, [](const glm::vec4& v) { return GltfFrame::Tangent(v); });
    attributes["TANGENT"] = FloatAccessor(flat, "VEC4", 4, GltfDocument::kArrayBuffer, false);
  }
  if (mesh.uv0.size() == n && n > 0) {
    flatten(mesh.uv0, 2, [](const glm::vec2& v) { return GltfFrame::Uv(v); });
    attributes["TEXCOORD_0"] = FloatAccessor(flat, "VEC2", 2, GltfDocument::kArrayBuffer, false);
  }
  if (mesh.uv1.size() == n && n > 0) {
    flatten(mesh.uv1, 2, [](const glm::vec2& v) { return GltfFrame::Uv(v); });
    attributes["TEXCOORD_1"] = FloatAccessor(flat, "VEC2", 2, GltfDocument::kArrayBuffer, false);
  }
  if (mesh.colors.size() == n && n > 0) {
    flatten(mesh.colors, 4, same);
    attributes["COLOR_0"] = FloatAccessor(flat, "VEC4", 4, GltfDocument::kArrayBuffer, false);
  }
  // glTF needs joints and weights as a pair, so if either has the wrong length neither is written.
  if (mesh.joints.size() == n && mesh.weights.size() == n && n > 0) {
    uint32_t highest = 0;
    for (const auto& j : mesh.joints) highest = std::max({highest, j.x, j.y, j.z, j.w});
    // Byte joints take 4 bytes per vertex instead of 8. A highest joint of 255 still fits, 256
    // moves to 16 bits.
    if (highest < 256) {
      std::vector<uint8_t> joints;
      for (const auto& j : mesh.joints) joints.insert(joints.end(), {uint8_t(j.x), uint8_t(j.y), uint8_t(j.z), uint8_t(j.w)});
      attributes["JOINTS_0"] = Accessor(View(joints.data(), joints.size(), GltfDocument::kArrayBuffer),
                                        GltfDocument::kUnsignedByte, n, "VEC4");
    } else {
      std::vector<uint16_t> joints;
      for (const auto& j : mesh.joints)
        joints.insert(joints.end(), {uint16_t(j.x), uint16_t(j.y), uint16_t(j.z), uint16_t(j.w)});
      attributes["JOINTS_0"] = Accessor(View(joints.data(), joints.size() * 2, GltfDocument::kArrayBuffer),
                                        GltfDocument::kUnsignedShort, n, "VEC4");
    }
    flatten(mesh.weights, 4, same);
    attributes["WEIGHTS_0"] = FloatAccessor(flat, "VEC4", 4, GltfDocument::kArrayBuffer, false);
  }

  std::vector<std::map<std::string, int>> targets;
  GltfDocument::Json names = GltfDocument::Json::array();
  for (const auto& shape : mesh.blendShapes) {
    std::map<std::string, int> target;
    flatten(shape.deltaPositions, 3, [](const glm::vec3& v) { return GltfFrame::Point(v); });
    // A morph target must have as many elements as the base mesh. With 4 vertices and 2 deltas,
    // the 6 floats grow to 12 with zeros, meaning no movement; extra deltas are cut off.
    flat.resize(n * 3, 0.0f);
    target["POSITION"] = FloatAccessor(flat, "VEC3", 3, GltfDocument::kArrayBuffer, true);
    if (shape.deltaNormals.size() == n && n > 0) {
      flatten(shape.deltaNormals, 3, [](const glm::vec3& v) { return GltfFrame::Point(v); });
      target["NORMAL"] = FloatAccessor(flat, "VEC3", 3, GltfDocument::kArrayBuffer, false);
    }
    targets.push_back(std::move(target));
    // Filled in the same loop as targets, so name i belongs to target i. glTF has no field of its
    // own for these names, and loaders commonly look for them in extras.targetNames.
    names.push_back(shape.name);
  }
  if (!mesh.blendShapes.empty()) {
    m.extras = GltfDocument::Json::object();
    m.extras["targetNames"] = names;
  }

  for (const auto& sub : mesh.subMeshes) {
    GltfDocument::Primitive p;
    // Only accessor indexes are copied here, so the sub-meshes share the vertex data itself.
    p.attributes = attributes;
    p.targets = targets;
    p.material = sub.material;
    // FlipWinding changes the list in place and the mesh is const, hence the copy. Mirroring the
    // positions turns triangles inside out, and the flipped order turns them back.
    std::vector<uint32_t> indices = sub.indices;
    GltfFrame::FlipWinding(indices);
    // Index 65535 is reserved in 16-bit lists as the primitive restart value. At most 65534
    // vertices come here, so indexes within the mesh end at 65533.
    if (n < 65535) {
      std::vector<uint16_t> small(indices.begin(), indices.end());
      p.indices = Accessor(View(small.data(), small.size() * 2, GltfDocument::kElementArrayBuffer),
                           GltfDocument::kUnsignedShort, small.size(), "SCALAR");
    } else {
      p.indices = Accessor(View(indices.data(), indices.size() * 4, GltfDocument::kElementArrayBuffer),
                           GltfDocument::kUnsignedInt, indices.size(), "SCALAR");
    }
    m.primitives.push_back(std::move(p));
  }
  document_.meshes.push_back(std::move(m));
  return int(document_.meshes.size() - 1);
}

int GltfBuilder::AddSkin(std::string name, std::vector<int> joints, std::span<const glm::mat4> inverseBindMatrices,
                         int skeleton) {
  GltfDocument::Skin s;
  s.name = std::move(name);
  s.joints = std::move(joints);
  s.skeleton = skeleton;
  // Without matrices the skin gets no accessor, which glTF reads as identity for each joint. The
  // number of matrices is not compared with the number of joints.
  if (!inverseBindMatrices.empty()) {
    std::vector<float> flat;
    for (const auto& m : inverseBindMatrices) {
      glm::mat4 g = GltfFrame::Matrix(m);
      // glm and glTF both store matrices column by column, so the 16 floats are copied in order.
      flat.insert(flat.end(), glm::value_ptr(g), glm::value_ptr(g) + 16);
    }
    s.inverseBindMatrices = Accessor(View(flat.data(), flat.size() * 4, 0), GltfDocument::kFloat,
                                     inverseBindMatrices.size(), "MAT4");
  }
  document_.skins.push_back(std::move(s));
  return int(document_.skins.size() - 1);
}

// The encoded bytes are stored as they are, so mimeType must name their real format.
int GltfBuilder::AddImage(std::string name, std::span<const uint8_t> encoded, std::string mimeType) {
  GltfDocument::Image im;
  im.name = std::move(name);
  im.mimeType = std::move(mimeType);
  im.bufferView = View(encoded.data(), encoded.size(), 0);
  document_.images.push_back(std::move(im));
  return int(document_.images.size() - 1);
}

int GltfBuilder::AddSampler(const GltfDocument::Sampler& sampler) {
  document_.samplers.push_back(sampler);
  return int(document_.samplers.size() - 1);
}

// Takes the indexes returned by AddImage and AddSampler; a sampler of -1 leaves the choice to
// glTF's defaults.
int GltfBuilder::AddTexture(int image, int sampler, std::string name) {
  GltfDocument::Texture t;
  t.name = std::move(name);
  t.source = image;
  t.sampler = sampler;
  document_.textures.push_back(std::move(t));
  return int(document_.textures.size() - 1);
}

int GltfBuilder::AddMaterial(GltfDocument::Material material) {
  document_.materials.push_back(std::move(material));
  return int(document_.materials.size() - 1);
}

// Indexes handed out earlier stay valid in the returned document. Buffer 0 is dropped only if no
// view exists, because even a view of zero bytes refers to it.
GltfDocument GltfBuilder::Finish() {
  // A document with no binary data writes no BIN chunk.
  if (document_.buffers.size() == 1 && document_.buffers[0].data.empty() && document_.bufferViews.empty())
    document_.buffers.clear();
  GltfDocument out = std::move(document_);
  // A moved-from document has no dependable content, so a fresh one replaces it. It lacks the
  // constructor's buffer and scene, so further content needs a new builder.
  document_ = GltfDocument();
  return out;
}

}  // namespace engine
