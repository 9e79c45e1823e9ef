#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// A glTF 2.0 document as plain records, in glTF's own right-handed frame (no conversion here).
// Indexes refer into the document's arrays; -1 means "none". `extras` and `extensions` of every
// element are kept as raw JSON (null when absent), so unknown extensions survive a read/write.
// A document that GlbReader returns has been checked: every index is in range, every accessor and
// buffer view lies inside its buffer, and the node graph is a forest.
//
// Not carried: animations and cameras (their accessors stay as plain accessors), sparse accessors
// (rejected by the reader) and buffers or images referenced by URI other than data URIs.
struct GltfDocument {
  using Json = nlohmann::json;

  // Component types (glTF constants).
  static constexpr int kByte = 5120, kUnsignedByte = 5121, kShort = 5122, kUnsignedShort = 5123,
                       kUnsignedInt = 5125, kFloat = 5126;
  // Buffer view targets.
  static constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;
  static constexpr int kTriangles = 4;

  struct Asset {
    std::string version = "2.0";
    std::string generator;
    std::string copyright;
    std::string minVersion;
    Json extras, extensions;
  };

  struct Scene {
    std::string name;
    std::vector<int> nodes;
    Json extras, extensions;
  };

  struct Node {
    std::string name;
    std::vector<int> children;
    int mesh = -1;
    int skin = -1;
    // Either a matrix (column-major, as glTF stores it) or TRS.
    bool hasMatrix = false;
    std::array<double, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<double, 3> translation{0, 0, 0};
    std::array<double, 4> rotation{0, 0, 0, 1};  // x, y, z, w
    std::array<double, 3> scale{1, 1, 1};
    std::vector<double> weights;
    Json extras, extensions;
  };

  struct Primitive {
    std::map<std::string, int> attributes;  // semantic -> accessor
    int indices = -1;
    int material = -1;
    int mode = kTriangles;
    std::vector<std::map<std::string, int>> targets;  // morph targets
    Json extras, extensions;
  };

  struct Mesh {
    std::string name;
    std::vector<Primitive> primitives;
    std::vector<double> weights;
    Json extras, extensions;  // extras.targetNames names the morph targets
  };

  struct Accessor {
    std::string name;
    int bufferView = -1;  // -1: all zeros
    uint64_t byteOffset = 0;
    int componentType = kFloat;
    bool normalized = false;
    uint64_t count = 0;
    std::string type = "SCALAR";  // SCALAR, VEC2, VEC3, VEC4, MAT2, MAT3, MAT4
    std::vector<double> min, max;
    Json extras, extensions;
  };

  struct BufferView {
    std::string name;
    int buffer = 0;
    uint64_t byteOffset = 0;
    uint64_t byteLength = 0;
    uint64_t byteStride = 0;  // 0: tightly packed
    int target = 0;           // 0: unspecified
    Json extras, extensions;
  };

  // In a GLB, buffer 0 without a URI is the binary chunk.
  struct Buffer {
    std::string name;
    std::vector<uint8_t> data;
    Json extras, extensions;
  };

  struct Image {
    std::string name;
    int bufferView = -1;
    std::string mimeType;
    // Bytes of a data URI (the reader decodes them); empty for a buffer-view image.
    std::vector<uint8_t> embedded;
    Json extras, extensions;
  };

  struct Sampler {
    std::string name;
    int magFilter = -1, minFilter = -1;
    int wrapS = 10497, wrapT = 10497;  // REPEAT
    Json extras, extensions;
  };

  struct Texture {
    std::string name;
    int sampler = -1;
    int source = -1;
    Json extras, extensions;
  };

  // A material's reference to a texture. `scale` is normalTexture.scale or occlusionTexture.strength.
  struct TextureRef {
    int index = -1;
    int texCoord = 0;
    double scale = 1;
    Json extras, extensions;
  };

  struct Material {
    std::string name;
    std::array<double, 4> baseColorFactor{1, 1, 1, 1};
    TextureRef baseColorTexture;
    double metallicFactor = 1, roughnessFactor = 1;
    TextureRef metallicRoughnessTexture;
    TextureRef normalTexture, occlusionTexture, emissiveTexture;
    std::array<double, 3> emissiveFactor{0, 0, 0};
    std::string alphaMode = "OPAQUE";
    double alphaCutoff = 0.5;
    bool doubleSided = false;
    Json extras, extensions;
  };

  struct Skin {
    std::string name;
    int inverseBindMatrices = -1;
    int skeleton = -1;
    std::vector<int> joints;
    Json extras, extensions;
  };

  Asset asset;
  int scene = -1;
  std::vector<Scene> scenes;
  std::vector<Node> nodes;
  std::vector<Mesh> meshes;
  std::vector<Material> materials;
  std::vector<Texture> textures;
  std::vector<Image> images;
  std::vector<Sampler> samplers;
  std::vector<Skin> skins;
  std::vector<Accessor> accessors;
  std::vector<BufferView> bufferViews;
  std::vector<Buffer> buffers;
  std::vector<std::string> extensionsUsed, extensionsRequired;
  Json extras, extensions;

  // Number of components of an accessor type ("VEC3" -> 3), 0 for an unknown type.
  static int ComponentCount(const std::string& type);
  // Size in bytes of a component type, 0 for an unknown one.
  static int ComponentSize(int componentType);
};

}  // namespace engine
