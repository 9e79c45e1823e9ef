/*
 * Checks that glTF documents survive the way into the binary container and back, that meshes,
 * poses and bind matrices convert correctly between the file's frame and the engine's, and that
 * damaged input is refused with a message naming the problem. Most tests start from one shared
 * document: GlbWriter turns it into bytes, GlbReader turns them back, and GltfImport and
 * GltfAccessors show the same data in engine and in file terms. An outside loader also reads the
 * written bytes, so a mistake shared by writer and reader still shows. Damaged JSON is packed by a
 * helper that checks nothing.
 */
#include <gtest/gtest.h>

#include <functional>

#include <tiny_gltf.h>

#include "engine/gltf/GlbReader.h"
#include "engine/gltf/GltfAccessors.h"
#include "engine/gltf/GltfFrame.h"
#include "engine/gltf/GlbWriter.h"
#include "engine/gltf/GltfImport.h"
#include "tests/engine/gltf/GltfTestModel.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Packs JSON and binary data into a GLB without checking either, so a test can build files that
// contradict themselves. The order is a 12-byte file header, the JSON chunk and, unless the data
// is empty, the binary chunk; each chunk starts with its length and type.
std::vector<uint8_t> Assemble(const Json& json, const std::vector<uint8_t>& bin) {
  GltfDocument empty;
  // Chunks must be a multiple of 4 bytes long. The text is filled up with spaces, which a JSON
  // parser skips, where zero bytes would be a syntax error.
  std::string text = json.dump();
  while (text.size() % 4) text.push_back(' ');
  std::vector<uint8_t> out;
  // GLB numbers are little-endian on every platform, so they are written byte by byte, lowest
  // first.
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
  size_t binPadded = (bin.size() + 3) / 4 * 4;
  put(0x46546C67);
  put(2);
  // The total counts the file header, both chunk headers and the padding. With 20 bytes of text
  // and no binary data it is 12 + 8 + 20 = 40.
  put(uint32_t(12 + 8 + text.size() + (bin.empty() ? 0 : 8 + binPadded)));
  put(uint32_t(text.size()));
  put(0x4E4F534A);
  out.insert(out.end(), text.begin(), text.end());
  if (!bin.empty()) {
    put(uint32_t(binPadded));
    put(0x004E4942);
    out.insert(out.end(), bin.begin(), bin.end());
    // Growing the vector appends zeros, the filler for binary data: 5 bytes of data get 3 of them.
    out.resize(out.size() + binPadded - bin.size());
  }
  return out;
}

TEST(Glb, WriteReadWriteGivesTheSameBytesAndRecords) {
  GltfDocument original = test::TestDocument();
  std::vector<uint8_t> first = GlbWriter::Write(original);
  auto read = GlbReader::Read(first);
  ASSERT_TRUE(read) << read.error();
  std::string error;
  // Comparing the bytes of a second write finds whatever reading dropped or changed, in fields
  // that the checks below do not name as well.
  EXPECT_EQ(GlbWriter::Write(*read), first);
  // Numbers are written with the fewest digits that give back the same float.
  EXPECT_EQ(float(read->nodes[2].translation[1]), 0.2f);
  EXPECT_NE(std::string(first.begin(), first.end()).find("\"translation\":[0.0,0.2,0.0]"), std::string::npos);
  // Unknown extensions and extras survive, 64-bit integers included.
  EXPECT_EQ(read->nodes[0].extensions["EXT_unknown_thing"]["value"].get<int64_t>(), 12345678901234);
  EXPECT_EQ(read->materials[0].extras["shader"], "Plimo/Skin");
  EXPECT_EQ(read->buffers[0].data, original.buffers[0].data);
}

TEST(Glb, EngineFrameRoundTripAndConversion) {
  GltfDocument doc = test::TestDocument();
  // ReadMesh returns engine-frame data, so it must give back exactly what the test mesh holds. The
  // same mesh is looked at below through GltfAccessors, which returns the stored values without
  // conversion; that catches a conversion missing in both directions.
  auto mesh = GltfImport::ReadMesh(doc, 0);
  ASSERT_TRUE(mesh) << mesh.error();
  GltfMeshData in = test::QuadMesh();
  EXPECT_EQ(mesh->positions, in.positions);
  EXPECT_EQ(mesh->normals, in.normals);
  EXPECT_EQ(mesh->tangents, in.tangents);
  EXPECT_EQ(mesh->uv0, in.uv0);
  EXPECT_EQ(mesh->joints, in.joints);
  EXPECT_EQ(mesh->weights, in.weights);
  ASSERT_EQ(mesh->subMeshes.size(), 2u);  // primitives that share accessors share vertices
  EXPECT_EQ(mesh->subMeshes[1].indices, in.subMeshes[1].indices);
  ASSERT_EQ(mesh->blendShapes.size(), 1u);
  EXPECT_EQ(mesh->blendShapes[0].name, "Mouth.a");
  EXPECT_EQ(mesh->blendShapes[0].deltaPositions, in.blendShapes[0].deltaPositions);

  // In the file: z mirrored, triangles wound the other way, v flipped.
  const auto& attributes = doc.meshes[0].primitives[0].attributes;
  auto positions = GltfAccessors::ReadFloats(doc, attributes.at("POSITION"), 3);
  ASSERT_TRUE(positions) << positions.error();
  EXPECT_FLOAT_EQ((*positions)[2], -0.5f);
  // The bounds must be computed after mirroring: the largest z in the engine becomes the smallest
  // in the file with its sign changed, so copying engine bounds would be wrong on this axis.
  EXPECT_EQ(doc.accessors[size_t(doc.meshes[0].primitives[0].attributes.at("POSITION"))].min,
            (std::vector<double>{0, 0, -0.5}));
  auto indices = GltfAccessors::ReadUints(doc, doc.meshes[0].primitives[0].indices, 1);
  ASSERT_TRUE(indices) << indices.error();
  // Mirroring one axis reverses the turning direction of each triangle. Swapping two corners, 0,
  // 1, 2 to 0, 2, 1, keeps the front faces in front.
  EXPECT_EQ(*indices, (std::vector<uint32_t>{0, 2, 1}));
  auto tangents = GltfAccessors::ReadFloats(doc, attributes.at("TANGENT"), 4);
  ASSERT_TRUE(tangents) << tangents.error();
  // Negative and positive zero compare equal, so the sign written on the third value does not
  // affect the result.
  EXPECT_EQ(std::vector<float>(tangents->begin(), tangents->begin() + 4), (std::vector<float>{1, 0, -0.0f, 1}));
  auto uvs = GltfAccessors::ReadFloats(doc, attributes.at("TEXCOORD_0"), 2);
  ASSERT_TRUE(uvs) << uvs.error();
  EXPECT_EQ(std::vector<float>(uvs->begin(), uvs->begin() + 4), (std::vector<float>{0, 0, 1, 0}));

  // Poses and bind matrices: the converted rotation turns mirrored vectors as the original turns
  // the originals.
  GltfPose hips = GltfImport::NodePose(doc.nodes[1]);
  glm::quat expected = glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(0.2f, 1, 0.3f)));
  // The dot product of two unit quaternions is 1 when they are equal. The negated quaternion
  // describes the same rotation but would give -1, so the sign has to match too.
  EXPECT_NEAR(glm::dot(hips.rotation, expected), 1.0f, 1e-6f);
  glm::vec3 v(0.3f, -0.2f, 0.9f);
  const auto& r = doc.nodes[1].rotation;
  // glTF stores x, y, z, w, while this constructor takes w first.
  glm::quat fileRotation{float(r[3]), float(r[0]), float(r[1]), float(r[2])};
  // Takes a vector into the file's frame, turns it there and mirrors it back below. Mirroring is
  // its own inverse, so the same function serves both ways, and the result must equal the rotation
  // done directly in the engine's frame.
  glm::vec3 inFile = fileRotation * GltfFrame::Point(v);
  glm::vec3 inEngine = expected * v;
  EXPECT_NEAR(glm::length(GltfFrame::Point(inFile) - inEngine), 0.0f, 1e-5f);
  EXPECT_EQ(GltfImport::NodePose(doc.nodes[2]).scale, glm::vec3(1, 2, 1));
  auto ibm = GltfImport::InverseBindMatrices(doc, 0);
  ASSERT_TRUE(ibm) << ibm.error();
  // An inverse bind matrix moves a joint's bind position to the origin: the first joint sits at
  // (0, 1, 0.25), so that point must come out as (0, 0, 0).
  EXPECT_NEAR(glm::length((*ibm)[0] * glm::vec4(0, 1, 0.25f, 1) - glm::vec4(0, 0, 0, 1)), 0.0f, 1e-6f);
  EXPECT_EQ(GltfImport::ImageBytes(doc, 0).size(), test::FakePng().size());
}

TEST(Glb, MatrixNodeDecomposesIntoTheEngineFrame) {
  GltfDocument::Node node;
  node.hasMatrix = true;
  // Translation (1, 2, 3) in glTF's frame, uniform scale 2.
  node.matrix = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
  // glTF matrices are stored column by column, so the translation is in elements 12 to 14. Its z
  // changes sign from 3 to -3, while the scale must stay positive, because mirroring both sides of
  // the matrix cancels out for it.
  GltfPose pose = GltfImport::NodePose(node);
  EXPECT_NEAR(glm::length(pose.position - glm::vec3(1, 2, -3)), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::length(pose.scale - glm::vec3(2)), 0.0f, 1e-6f);
}

TEST(Glb, AnIndependentReaderAcceptsOurFiles) {
  std::vector<uint8_t> bytes = GlbWriter::Write(test::TestDocument());
  tinygltf::TinyGLTF loader;
  // Accepts each image without decoding it, so the result depends on the container and the JSON
  // alone.
  loader.SetImageLoader(
      [](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
        return true;
      },
      nullptr);
  tinygltf::Model model;
  std::string err, warn;
  ASSERT_TRUE(loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), unsigned(bytes.size()))) << err;
  EXPECT_EQ(model.nodes.size(), 4u);
  EXPECT_EQ(model.meshes[0].primitives.size(), 2u);
  // Joints are node indices, so this also shows that the nodes kept their order in the file.
  EXPECT_EQ(model.skins[0].joints, (std::vector<int>{1, 2}));
}

// Each case damages a valid file; the reader must refuse it with a message naming the problem.
TEST(Glb, DamagedFilesGiveClearErrors) {
  GltfDocument doc = test::TestDocument();
  std::vector<uint8_t> good = GlbWriter::Write(doc);
  Json json = GlbWriter::ToJson(doc);
  const std::vector<uint8_t>& bin = doc.buffers[0].data;
  // Each call edits its own copy of the JSON and leaves the binary data as it was, so a case holds
  // just its own damage and the cases do not depend on their order.
  auto edited = [&](const std::function<void(Json&)>& edit) {
    Json j = json;
    edit(j);
    return Assemble(j, bin);
  };
  // Keeps the file header, the JSON chunk header and 20 bytes of text, while the header still
  // states the full size.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 40);
  std::vector<uint8_t> wrongMagic = good;
  wrongMagic[0] = 'x';
  std::vector<uint8_t> longChunk = good;
  // Bytes 12 to 15 hold the length of the JSON chunk. Setting the lower two to 0xFF makes it at
  // least 65535, past the end of this small file.
  longChunk[12] = 0xFF;
  longChunk[13] = 0xFF;
  // Thousands of nested arrays would exhaust the stack of a parser that recurses without a limit,
  // so the reader has to stop at a set depth.
  std::string deep(5000, '[');

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // The messages are parts of the expected text, mostly the path of the bad element and the
  // reason. A default Json is written as null, which parses but is not an object. The accessor
  // offset is 2^64 - 4, so adding a size of 4 or more wraps to a small number, and a range check
  // that simply adds would accept it.
  std::vector<Case> cases = {
      {"short", {1, 2, 3}, "shorter than the header"},
      {"truncated", truncated, "exceeds the file"},
      {"magic", wrongMagic, "wrong signature"},
      {"chunk length", longChunk, "exceeds the file"},
      {"not json", Assemble(Json(), bin), "not an object"},
      {"depth bomb", [&] {
         // Assemble cannot be used for the whole file, as unclosed arrays are not a Json value.
         // Only its 12-byte header is kept, and the chunk is built by hand.
         std::vector<uint8_t> b = Assemble(Json::object(), {});
         std::string text = deep;
         while (text.size() % 4) text.push_back(' ');
         std::vector<uint8_t> out(b.begin(), b.begin() + 12);
         for (int i = 0; i < 4; ++i) out.push_back(uint8_t(text.size() >> (8 * i)));
         for (uint8_t c : {'J', 'S', 'O', 'N'}) out.push_back(c);
         out.insert(out.end(), text.begin(), text.end());
         // The kept header still states the size of the old file. Bytes 8 to 11 must hold the new
         // total, or the reader would refuse the file for its size before it came to the nesting.
         uint32_t total = uint32_t(out.size());
         for (int i = 0; i < 4; ++i) out[8 + size_t(i)] = uint8_t(total >> (8 * i));
         return out;
       }(), "depth limit"},
      {"accessor past view", edited([](Json& j) { j["accessors"][0]["count"] = 1000; }), "accessors[0] range"},
      {"accessor offset overflow",
       edited([](Json& j) { j["accessors"][0]["byteOffset"] = 18446744073709551612ull; }), "accessors[0]"},
      {"view past buffer", edited([](Json& j) { j["bufferViews"][1]["byteLength"] = 1 << 20; }), "bufferViews[1] range"},
      {"buffer past bin", edited([](Json& j) { j["buffers"][0]["byteLength"] = 1 << 20; }), "exceeds the BIN chunk"},
      {"index out of range", edited([](Json& j) { j["meshes"][0]["primitives"][0]["indices"] = 99; }),
       "meshes[0].primitives[0].indices 99 out of range"},
      {"child out of range", edited([](Json& j) { j["nodes"][0]["children"].push_back(40); }), "nodes[0].children[2] 40"},
      {"attribute out of range",
       edited([](Json& j) { j["meshes"][0]["primitives"][1]["attributes"]["POSITION"] = 77; }),
       "meshes[0].primitives[1].attributes.POSITION 77 out of range"},
      {"texture out of range",
       edited([](Json& j) { j["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 7}}; }),
       "materials[0].baseColorTexture.index 7 out of range"},
      {"joint out of range", edited([](Json& j) { j["skins"][0]["joints"][1] = 9; }), "skins[0].joints[1] 9 out of range"},
      {"two parents", edited([](Json& j) { j["nodes"][2]["children"].push_back(3); }), "two parents"},
      {"cycle", edited([](Json& j) { j["nodes"][2]["children"].push_back(0); j["scenes"][0]["nodes"] = Json::array(); }),
       "cycle"},
      {"wrong type", edited([](Json& j) { j["nodes"][1]["mesh"] = "zero"; }), "nodes[1].mesh: expected an integer"},
      {"sparse", edited([](Json& j) { j["accessors"][0]["sparse"] = Json::object(); }), "sparse"},
      {"external buffer", edited([](Json& j) { j["buffers"].push_back({{"byteLength", 4}, {"uri", "../secret.bin"}}); }),
       "external buffers are not supported"},
      {"external image", edited([](Json& j) { j["images"][0] = {{"uri", "/etc/passwd"}}; }), "data URIs"},
      {"translation past a float", edited([](Json& j) { j["nodes"][1]["translation"] = {0, 1e39, 0}; }),
       "nodes[1].translation: expected 3 numbers finite as floats"},
      {"rotation past a float", edited([](Json& j) { j["nodes"][1]["rotation"] = {0, 0, -3e38 * 10, 1}; }),
       "nodes[1].rotation"},
      {"scale past a float", edited([](Json& j) { j["nodes"][0]["scale"] = {1, 1, 1.7e308}; }), "nodes[0].scale"},
      {"matrix past a float",
       edited([](Json& j) { j["nodes"][0]["matrix"] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5e38, 0, 0, 1}; }),
       "nodes[0].matrix"},
      {"material factor past a float",
       edited([](Json& j) { j["materials"][0]["pbrMetallicRoughness"]["metallicFactor"] = 1e300; }), "metallicFactor"},
      {"zero accessor bomb",
       edited([](Json& j) { j["accessors"].push_back({{"componentType", 5126}, {"count", 1ull << 40}, {"type", "MAT4"}}); }),
       "exceed the limit"},
  };
  // The numeric cases use values that a double holds but a float does not: 1e39 is above the float
  // maximum of about 3.4e38 and would turn into infinity. The last case has no buffer view, so its
  // elements are implied zeros that take no room in the file; 2^40 matrices of 64 bytes would ask
  // for 2^46 bytes of memory.
  for (const auto& c : cases) {
    const auto read = GlbReader::Read(c.bytes);
    EXPECT_FALSE(read) << c.name;
    EXPECT_NE(read.error().find(c.message), std::string::npos) << c.name << ": " << read.error();
  }
}

TEST(Glb, MeshErrorsNameThePrimitive) {
  GltfDocument doc = test::TestDocument();
  // An index beyond the vertices passes the document check (it is data) but not the mesh read.
  int indices = doc.meshes[0].primitives[1].indices;
  // Follows the index accessor to its view to find where the second primitive's indices start.
  // Overwriting the lowest byte there turns its first index into 200, while the mesh has 4
  // vertices.
  const auto& view = doc.bufferViews[size_t(doc.accessors[size_t(indices)].bufferView)];
  doc.buffers[0].data[size_t(view.byteOffset)] = 200;
  auto read = GltfImport::ReadMesh(doc, 0);
  EXPECT_FALSE(read);
  EXPECT_NE(read.error().find("meshes[0].primitives[1]: index 200 out of range (4 vertices)"), std::string::npos)
      << read.error();
  // Mode 1 is a line list. The bad index in the second primitive is still there, so the changed
  // message also shows that primitives are checked in order and the first problem is the one
  // reported.
  doc.meshes[0].primitives[0].mode = 1;
  read = GltfImport::ReadMesh(doc, 0);
  EXPECT_FALSE(read);
  EXPECT_NE(read.error().find("not supported"), std::string::npos) << read.error();
  // A mesh number beyond the list must come back as an error and not read past its end.
  EXPECT_FALSE(GltfImport::ReadMesh(doc, 7));
}

}  // namespace
}  // namespace engine
