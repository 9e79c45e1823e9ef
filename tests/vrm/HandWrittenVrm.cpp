/*
 * Builds a small VRM 0.x avatar in memory as binary glTF: a figure of boxes on a humanoid
 * skeleton, with two head morphs, a hair spring chain and one textured material. Write() turns the
 * box table into vertex arrays and packs them into one Buffer, keeping the returned view and
 * accessor numbers for the JSON that refers to them. The JSON is serialised only after the binary
 * data is final, because it states that data's length; both are then framed as GLB chunks.
 * PngHeaderOnly stands apart and makes a PNG that states a size but carries next to no picture
 * data.
 */
#include "tests/vrm/HandWrittenVrm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/render/Image.h"
#include "engine/render/Png.h"

namespace avs::testing {
namespace {

using Json = nlohmann::json;

struct Vec3 {
  float x, y, z;
};

struct Bone {
  // Serves both as the glTF node name and as the VRM humanoid bone name, so it has to keep the
  // standard's spelling.
  const char* name;
  int parent;  // joint index, -1: the root node
  // Absolute position in the bind pose. Write() subtracts the parent's to get the node's
  // translation and negates it for the inverse bind matrix.
  Vec3 world;
};
// Joint j is node j + 1; node 0 is the root, then the body mesh and the hair chain.
const std::array<Bone, 17> kBones{{
    {"hips", -1, {0, 1.0f, 0}},
    {"spine", 0, {0, 1.1f, 0}},
    {"chest", 1, {0, 1.25f, 0}},
    {"neck", 2, {0, 1.45f, 0}},
    {"head", 3, {0, 1.55f, 0}},
    {"leftUpperArm", 2, {0.18f, 1.42f, 0}},
    {"leftLowerArm", 5, {0.43f, 1.42f, 0}},
    {"leftHand", 6, {0.66f, 1.42f, 0}},
    {"rightUpperArm", 2, {-0.18f, 1.42f, 0}},
    {"rightLowerArm", 8, {-0.43f, 1.42f, 0}},
    {"rightHand", 9, {-0.66f, 1.42f, 0}},
    {"leftUpperLeg", 0, {0.1f, 0.95f, 0}},
    {"leftLowerLeg", 11, {0.1f, 0.52f, 0}},
    {"leftFoot", 12, {0.1f, 0.08f, 0}},
    {"rightUpperLeg", 0, {-0.1f, 0.95f, 0}},
    {"rightLowerLeg", 14, {-0.1f, 0.52f, 0}},
    {"rightFoot", 15, {-0.1f, 0.08f, 0}},
}};
// Index into kBones, so it must change if the head moves in that table; the head's node number is
// kHead + 1.
constexpr int kHead = 4;

// Corners are in the same absolute space as Bone::world, not relative to the joint.
struct Box {
  int joint;
  Vec3 min, max;
};
// Limb boxes begin at their joint: the left lower arm starts at x = 0.43, where joint 6 sits.
// Joints 1, 13 and 16 move no box of their own.
const std::array<Box, 14> kBoxes{{
    {0, {-0.15f, 0.9f, -0.1f}, {0.15f, 1.1f, 0.1f}},
    {2, {-0.16f, 1.1f, -0.1f}, {0.16f, 1.45f, 0.1f}},
    {3, {-0.05f, 1.45f, -0.05f}, {0.05f, 1.5f, 0.05f}},
    {kHead, {-0.12f, 1.5f, -0.12f}, {0.12f, 1.78f, 0.12f}},
    {5, {0.16f, 1.38f, -0.05f}, {0.43f, 1.46f, 0.05f}},
    {6, {0.43f, 1.38f, -0.045f}, {0.66f, 1.46f, 0.045f}},
    {7, {0.66f, 1.37f, -0.04f}, {0.76f, 1.47f, 0.04f}},
    {8, {-0.43f, 1.38f, -0.05f}, {-0.16f, 1.46f, 0.05f}},
    {9, {-0.66f, 1.38f, -0.045f}, {-0.43f, 1.46f, 0.045f}},
    {10, {-0.76f, 1.37f, -0.04f}, {-0.66f, 1.47f, 0.04f}},
    {11, {0.02f, 0.52f, -0.07f}, {0.18f, 0.95f, 0.07f}},
    {12, {0.03f, 0.08f, -0.06f}, {0.17f, 0.52f, 0.06f}},
    {14, {-0.18f, 0.52f, -0.07f}, {-0.02f, 0.95f, 0.07f}},
    {15, {-0.17f, 0.08f, -0.06f}, {-0.03f, 0.52f, 0.06f}},
}};
// Corner i of a box: bit 0 picks max x, bit 1 max y, bit 2 max z. Faces wound outwards.
constexpr int kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};

class Buffer {
 public:
  // Copies raw bytes, so T must be trivially copyable and the host little-endian, as glTF stores
  // its numbers. Returns the new view's index.
  template <class T>
  int Add(const std::vector<T>& values, Json& views) {
    while (bytes_.size() % 4) bytes_.push_back(0);
    // Taken after the padding, so that each view starts on a multiple of 4: an array that ends at
    // byte 5 is followed by one at byte 8.
    const size_t offset = bytes_.size();
    bytes_.resize(offset + values.size() * sizeof(T));
    std::memcpy(bytes_.data() + offset, values.data(), values.size() * sizeof(T));
    views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", values.size() * sizeof(T)}});
    return int(views.size()) - 1;
  }
  // Handed out by reference so that Write() can pad the end in place.
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The CRC-32 that PNG chunks carry, computed bit by bit without a table.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // mixed in only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

// PNG order, high byte first: 64 becomes 00 00 00 40.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// The type must have four characters. The length written first counts the data alone.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBigEndian(out, uint32_t(data.size()));
  // Marks the spot after the length, because the checksum covers the type and the data but not the
  // length.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, Crc32(out.data() + start, out.size() - start));
}

// GLB order, low byte first: 2 becomes 02 00 00 00.
void PutLittleEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s));
}

}  // namespace

// Width and height go into the header unchecked, and the output stays equally short for any size.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  PutBigEndian(ihdr, width);
  PutBigEndian(ihdr, height);
  // Bit depth 8 and colour type 6 (RGBA), then the default compression, filter and no interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  PutChunk(out, "IHDR", ihdr);
  PutChunk(out, "IDAT", {0x78, 0x9c, 0x03, 0x00});
  PutChunk(out, "IEND", {});
  return out;
}

std::vector<uint8_t> HandWrittenVrm::Write() const {
  Json views = Json::array(), accessors = Json::array();
  Buffer buffer;

  std::vector<float> positions, normals, uvs, blink, mouth;
  std::vector<uint16_t> joints, indices;
  std::vector<float> weights;
  for (const Box& b : kBoxes) {
    // Number of the box's first vertex: 48 floats already stored make the third box start at 16.
    // The 14 boxes give 112 vertices, well within 16 bits.
    const uint16_t base = uint16_t(positions.size() / 3);
    const Vec3 c{(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2};
    for (int i = 0; i < 8; ++i) {
      // Corner 5 is binary 101: max x, min y, max z.
      const Vec3 p{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
      positions.insert(positions.end(), {p.x, p.y, p.z});
      // A corner is shared by three faces, so its normal points away from the box's centre instead
      // of along one face. The length is never 0, as each box has volume.
      const Vec3 d{p.x - c.x, p.y - c.y, p.z - c.z};
      const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      normals.insert(normals.end(), {d.x / l, d.y / l, d.z / l});
      uvs.insert(uvs.end(), {float(i & 1), float((i >> 1) & 1)});
      // Each vertex follows one joint with full weight; the three unused slots stay 0.
      joints.insert(joints.end(), {uint16_t(b.joint), 0, 0, 0});
      weights.insert(weights.end(), {1, 0, 0, 0});
      const bool head = b.joint == kHead;
      // Blink lowers the head's top corners by 0.03, and the mouth morph pushes its max z corners
      // out by 0.02. Other vertices get zeros, because a morph target needs one delta per vertex.
      blink.insert(blink.end(), {0, head && (i & 2) ? -0.03f : 0.0f, 0});
      mouth.insert(mouth.end(), {0, 0, head && (i & 4) ? 0.02f : 0.0f});
    }
    // Splits each quad into two triangles that keep its winding: 1, 3, 7, 5 becomes 1, 3, 7 and 1,
    // 7, 5.
    for (const auto& f : kFaces)
      for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(uint16_t(base + f[k]));
  }
  const size_t count = positions.size() / 3;
  // Describes a whole view from its first byte and returns the accessor's number. 5126 goes with
  // the float arrays, 5123 with the uint16_t ones.
  auto accessor = [&](int view, int componentType, size_t n, const char* type) {
    accessors.push_back({{"bufferView", view}, {"componentType", componentType}, {"count", n}, {"type", type}});
    return int(accessors.size()) - 1;
  };
  // glTF requires bounds on POSITION. The start values lie far outside the figure, so the first
  // vertex replaces them; i % 3 picks the axis.
  Json lo = {1e9, 1e9, 1e9}, hi = {-1e9, -1e9, -1e9};
  for (size_t i = 0; i < positions.size(); ++i) {
    lo[i % 3] = std::min(lo[i % 3].get<float>(), positions[i]);
    hi[i % 3] = std::max(hi[i % 3].get<float>(), positions[i]);
  }
  const int position = accessor(buffer.Add(positions, views), 5126, count, "VEC3");
  accessors[size_t(position)]["min"] = lo;
  accessors[size_t(position)]["max"] = hi;
  const int normal = accessor(buffer.Add(normals, views), 5126, count, "VEC3");
  const int uv = accessor(buffer.Add(uvs, views), 5126, count, "VEC2");
  const int joint = accessor(buffer.Add(joints, views), 5123, count, "VEC4");
  const int weight = accessor(buffer.Add(weights, views), 5126, count, "VEC4");
  const int index = accessor(buffer.Add(indices, views), 5123, indices.size(), "SCALAR");
  auto target = [&](const std::vector<float>& deltas) {
    const int a = accessor(buffer.Add(deltas, views), 5126, count, "VEC3");
    // Bounds can start at 0 because the vertices off the head have zero deltas. Blink's y
    // therefore spans -0.03 to 0.
    Json tlo = {0, 0, 0}, thi = {0, 0, 0};
    for (size_t i = 0; i < deltas.size(); ++i) {
      tlo[i % 3] = std::min(tlo[i % 3].get<float>(), deltas[i]);
      thi[i % 3] = std::max(thi[i % 3].get<float>(), deltas[i]);
    }
    accessors[size_t(a)]["min"] = tlo;
    accessors[size_t(a)]["max"] = thi;
    return a;
  };
  // These are accessor numbers. The blend shape groups below pick a morph by its place in the
  // mesh's targets instead: 0 for blink, 1 for the mouth.
  const int blinkTarget = target(blink), mouthTarget = target(mouth);
  // Column-major matrices in kBones order, the order of the skin's joints. The bind pose has no
  // rotation or scale, so the inverse is just the negated position, (0, -1.55, 0) for the head.
  std::vector<float> inverseBinds;
  for (const Bone& b : kBones)
    inverseBinds.insert(inverseBinds.end(),
                        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -b.world.x, -b.world.y, -b.world.z, 1});
  const int ibm = accessor(buffer.Add(inverseBinds, views), 5126, kBones.size(), "MAT4");

  // Bytes supplied in png are embedded as they are, without being decoded; a picture is drawn only
  // when there are none.
  std::vector<uint8_t> image = png;
  if (image.empty()) {
    engine::Image picture;
    picture.Resize(textureWidth, textureHeight);
    for (int y = 0; y < textureHeight; ++y)
      for (int x = 0; x < textureWidth; ++x) {
        uint8_t* p = picture.At(x, y);
        // Stays within a byte: for width 64 the last column gets 200 + 3465 / 64 = 254.
        p[0] = uint8_t(200 + (x * 55) / std::max(1, textureWidth));
        p[1] = uint8_t(160 + (y * 60) / std::max(1, textureHeight));
        p[2] = 140;
        p[3] = 255;
      }
    (void)engine::EncodePng(picture, image);
  }
  // The image gets a view but no accessor, since glTF images refer to views directly.
  const int imageView = buffer.Add(image, views);

  // Nodes: 0 the root, 1..17 the bones, 18 the body, 19 and 20 the hair chain below the head.
  Json nodes = Json::array();
  nodes.push_back({{"name", "Root"}, {"children", {1, 18}}});
  for (size_t j = 0; j < kBones.size(); ++j) {
    const Bone& b = kBones[j];
    // The root sits at the origin, so the hips keep their absolute position, while the spine gets
    // 1.1 - 1.0 = 0.1 in y.
    const Vec3 parent = b.parent < 0 ? Vec3{0, 0, 0} : kBones[size_t(b.parent)].world;
    Json node = {{"name", b.name}, {"translation", {b.world.x - parent.x, b.world.y - parent.y, b.world.z - parent.z}}};
    Json children = Json::array();
    for (size_t k = 0; k < kBones.size(); ++k)
      if (kBones[k].parent == int(j)) children.push_back(k + 1);
    if (int(j) == kHead) children.push_back(19);
    // Left out for leaf bones, because glTF does not allow an empty children array.
    if (!children.empty()) node["children"] = children;
    nodes.push_back(node);
  }
  nodes.push_back({{"name", "Body"}, {"mesh", 0}, {"skin", 0}});
  // Relative to the head: 1.55 + 0.23 puts the hair's root at 1.78, the top of the head box.
  nodes.push_back({{"name", "hair"}, {"translation", {0, 0.23, -0.1}}, {"children", {20}}});
  nodes.push_back({{"name", "hair_end"}, {"translation", {0, -0.12, -0.04}}});
  Json skinJoints = Json::array();
  for (size_t j = 0; j < kBones.size(); ++j) skinJoints.push_back(j + 1);

  Json humanBones = Json::array();
  for (size_t j = 0; j < kBones.size(); ++j)
    humanBones.push_back({{"bone", kBones[j].name}, {"node", j + 1}, {"useDefaultValues", true}});
  Json colliders = Json::array();
  Json colliderIndexes = Json::array();
  // Makes identical groups, each one sphere on the head, and lists them all for the hair; 0 leaves
  // both arrays empty.
  for (int i = 0; i < colliderGroups; ++i) {
    colliders.push_back(
        {{"node", kHead + 1}, {"colliders", {{{"offset", {{"x", 0}, {"y", 0.1}, {"z", 0}}}, {"radius", 0.1}}}}});
    colliderIndexes.push_back(i);
  }
  // Spellings such as "violentUssageName" and "stiffiness" are the VRM 0.x standard's own and must
  // stay. The hair group names node 19 springRootListings times, so that count must not be
  // negative.
  const Json vrm = {
      {"exporterVersion", "hand-written-1"},
      {"specVersion", "0.0"},
      {"meta",
       {{"title", "Boxes"},
        {"version", "1"},
        {"author", "tests"},
        {"allowedUserName", "Everyone"},
        {"violentUssageName", "Disallow"},
        {"sexualUssageName", "Disallow"},
        {"commercialUssageName", "Disallow"},
        {"licenseName", "CC0"},
        {"texture", -1}}},
      {"humanoid", {{"humanBones", humanBones}}},
      {"firstPerson", {{"firstPersonBone", kHead + 1}, {"firstPersonBoneOffset", {{"x", 0}, {"y", 0.06}, {"z", 0}}}}},
      {"blendShapeMaster",
       {{"blendShapeGroups",
         {{{"name", "Blink"}, {"presetName", "blink"}, {"binds", {{{"mesh", 0}, {"index", 0}, {"weight", 100}}}}},
          {{"name", "A"}, {"presetName", "a"}, {"binds", {{{"mesh", 0}, {"index", 1}, {"weight", 100}}}}},
          {{"name", "Neutral"}, {"presetName", "neutral"}, {"binds", Json::array()}}}}}},
      {"secondaryAnimation",
       {{"boneGroups",
         {{{"comment", "hair"},
           {"stiffiness", 1.0},
           {"gravityPower", 0.0},
           {"gravityDir", {{"x", 0}, {"y", -1}, {"z", 0}}},
           {"dragForce", 0.4},
           {"center", -1},
           {"hitRadius", 0.02},
           {"bones", Json(std::vector<int>(size_t(springRootListings), 19))},
           {"colliderGroups", colliderIndexes}}}},
        {"colliderGroups", colliders}}},
      {"materialProperties",
       {{{"name", "Body"},
         {"shader", "VRM/MToon"},
         {"renderQueue", 2000},
         {"floatProperties", {{"_ShadeToony", 0.9}, {"_ShadeShift", 0}}},
         {"vectorProperties", {{"_Color", {1, 1, 1, 1}}, {"_ShadeColor", {0.8, 0.7, 0.7, 1}}}},
         {"textureProperties", {{"_MainTex", 0}}},
         {"keywordMap", Json::object()},
         {"tagMap", {{"RenderType", "Opaque"}}}}}}};

  // The indices here depend on the order in which the nodes, targets and accessors were added
  // above. The buffer's byteLength is a placeholder until the data has been padded.
  Json doc = {
      {"asset", {{"version", "2.0"}, {"generator", "hand-written test file"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0}}}}},
      {"nodes", nodes},
      {"skins", {{{"joints", skinJoints}, {"inverseBindMatrices", ibm}, {"skeleton", 1}}}},
      {"meshes",
       {{{"name", "Body"},
         {"primitives",
          {{{"attributes",
             {{"POSITION", position},
              {"NORMAL", normal},
              {"TEXCOORD_0", uv},
              {"JOINTS_0", joint},
              {"WEIGHTS_0", weight}}},
            {"indices", index},
            {"material", 0},
            {"targets", {{{"POSITION", blinkTarget}}, {{"POSITION", mouthTarget}}}}}}},
         {"extras", {{"targetNames", {"blink", "a"}}}}}}},
      {"materials",
       {{{"name", "Body"},
         {"pbrMetallicRoughness",
          {{"baseColorFactor", {1, 1, 1, 1}}, {"baseColorTexture", {{"index", 0}}}, {"metallicFactor", 0}}}}}},
      {"textures", {{{"name", "body_texture"}, {"source", 0}, {"sampler", 0}}}},
      {"samplers", {{{"magFilter", 9729}, {"minFilter", 9987}}}},
      {"images", {{{"name", "body_texture"}, {"bufferView", imageView}, {"mimeType", "image/png"}}}},
      {"accessors", accessors},
      {"bufferViews", views},
      {"buffers", {{{"byteLength", 0}}}},
      {"extensionsUsed", {"VRM"}},
      {"extensions", {{"VRM", vrm}}},
  };
  // GLB chunks must end on a multiple of 4, and the padding is counted in byteLength, so it comes
  // before the JSON is dumped.
  std::vector<uint8_t>& bin = buffer.bytes();
  while (bin.size() % 4) bin.push_back(0);
  doc["buffers"][0]["byteLength"] = bin.size();
  // Padded with spaces, which remain valid JSON after the closing brace.
  std::string json = doc.dump();
  while (json.size() % 4) json.push_back(' ');

  std::vector<uint8_t> out{'g', 'l', 'T', 'F'};
  PutLittleEndian(out, 2);
  // The total covers the 12-byte header and 8 bytes of length and type per chunk: 4000 bytes of
  // JSON and 10000 of data give 14028.
  PutLittleEndian(out, uint32_t(12 + 8 + json.size() + 8 + bin.size()));
  PutLittleEndian(out, uint32_t(json.size()));
  out.insert(out.end(), {'J', 'S', 'O', 'N'});
  out.insert(out.end(), json.begin(), json.end());
  PutLittleEndian(out, uint32_t(bin.size()));
  // A chunk type is four bytes long, hence the closing zero.
  out.insert(out.end(), {'B', 'I', 'N', 0});
  out.insert(out.end(), bin.begin(), bin.end());
  return out;
}

}  // namespace avs::testing
