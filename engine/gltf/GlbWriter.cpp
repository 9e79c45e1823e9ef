/*
 * Turns a GltfDocument into the bytes of one GLB file in two stages. ToJson first copies the
 * document's lists into a JSON tree, keeping their order so that the indexes between elements
 * still hold. Write then shortens the numbers in that tree, prints it, pads it to four bytes and
 * puts buffer 0 behind it as raw bytes. Nothing here checks indexes or ranges: what the document
 * says is what gets written.
 */
#include "engine/gltf/GlbWriter.h"

#include <charconv>
#include <string>

#include "engine/text/Base64.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Null extras mean "none" and are left out, while an empty extras object is kept; an empty
// extensions object is dropped.
void Extra(Json& o, const Json& extras, const Json& extensions) {
  if (!extras.is_null()) o["extras"] = extras;
  if (!extensions.is_null() && !extensions.empty()) o["extensions"] = extensions;
}

void Name(Json& o, const std::string& name) {
  if (!name.empty()) o["name"] = name;
}

template <class T>
Json Array(const T& values) {
  Json a = Json::array();
  for (const auto& v : values) a.push_back(v);
  return a;
}

// The caller passes scaleKey because glTF names the multiplier differently: "scale" for normal
// maps, "strength" for occlusion. With a null key the ref's scale is not written at all.
Json TextureRef(const GltfDocument::TextureRef& ref, const char* scaleKey) {
  Json o;
  o["index"] = ref.index;
  if (ref.texCoord != 0) o["texCoord"] = ref.texCoord;
  if (scaleKey && ref.scale != 1) o[scaleKey] = ref.scale;
  Extra(o, ref.extras, ref.extensions);
  return o;
}

std::string DataUri(const std::string& mime, std::span<const uint8_t> bytes) {
  return "data:" + mime + ";base64," + Base64::Encode(bytes);
}

// A number that is exactly a float (most of ours are: positions, poses, colours) is written with
// the fewest digits that read back as that float ("0.1" rather than "0.10000000149011612"), which
// keeps files small and quick to parse; every other number keeps its double value.
void ShortenFloats(Json& j) {
  // Integers are skipped here, so counts, indexes and byte offsets keep their exact value.
  if (j.is_number_float()) {
    double d = j.get<double>();
    float f = static_cast<float>(d);
    // The double 0.1 is not exactly a float, so it stays as it is. This also makes a second pass
    // harmless, since a shortened value is no longer touched.
    if (static_cast<double>(f) != d) return;
    char buffer[32];
    auto printed = std::to_chars(buffer, buffer + sizeof buffer, f);
    double shortest = d;
    // The float's short text is read back as a double because the JSON tree stores doubles; dump
    // then prints that double with the same few digits.
    std::from_chars(buffer, printed.ptr, shortest);
    j = shortest;
  } else if (j.is_array() || j.is_object()) {
    for (auto& child : j) ShortenFloats(child);
  }
}

// Lowest byte first, as GLB demands on any host: 12 becomes 0C 00 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

nlohmann::json GlbWriter::ToJson(const GltfDocument& d) {
  Json root;
  Json asset;
  asset["version"] = d.asset.version;
  if (!d.asset.generator.empty()) asset["generator"] = d.asset.generator;
  if (!d.asset.copyright.empty()) asset["copyright"] = d.asset.copyright;
  if (!d.asset.minVersion.empty()) asset["minVersion"] = d.asset.minVersion;
  Extra(asset, d.asset.extras, d.asset.extensions);
  root["asset"] = asset;
  // Negative indexes stand for "not set" throughout the document, so they become absent keys.
  if (d.scene >= 0) root["scene"] = d.scene;
  if (!d.extensionsUsed.empty()) root["extensionsUsed"] = Array(d.extensionsUsed);
  if (!d.extensionsRequired.empty()) root["extensionsRequired"] = Array(d.extensionsRequired);
  Extra(root, d.extras, d.extensions);

  for (const auto& s : d.scenes) {
    Json o;
    Name(o, s.name);
    if (!s.nodes.empty()) o["nodes"] = Array(s.nodes);
    Extra(o, s.extras, s.extensions);
    root["scenes"].push_back(o);
  }
  for (const auto& n : d.nodes) {
    // Starts as an object rather than null, so a node with only default values is written as {}
    // and still takes up its index.
    Json o = Json::object();
    Name(o, n.name);
    if (!n.children.empty()) o["children"] = Array(n.children);
    if (n.mesh >= 0) o["mesh"] = n.mesh;
    if (n.skin >= 0) o["skin"] = n.skin;
    // glTF allows either a matrix or separate translation, rotation and scale on a node. When
    // hasMatrix is set, the three separate fields are ignored.
    if (n.hasMatrix) {
      o["matrix"] = Array(n.matrix);
    } else {
      if (n.translation != std::array<double, 3>{0, 0, 0}) o["translation"] = Array(n.translation);
      // Quaternions are stored x, y, z, w, so the identity that can be left out is 0, 0, 0, 1.
      if (n.rotation != std::array<double, 4>{0, 0, 0, 1}) o["rotation"] = Array(n.rotation);
      if (n.scale != std::array<double, 3>{1, 1, 1}) o["scale"] = Array(n.scale);
    }
    if (!n.weights.empty()) o["weights"] = Array(n.weights);
    Extra(o, n.extras, n.extensions);
    root["nodes"].push_back(o);
  }
  for (const auto& m : d.meshes) {
    Json o;
    Name(o, m.name);
    for (const auto& p : m.primitives) {
      Json po;
      // Written even when empty, because glTF requires the key on a primitive.
      po["attributes"] = Json::object();
      for (const auto& [k, v] : p.attributes) po["attributes"][k] = v;
      if (p.indices >= 0) po["indices"] = p.indices;
      if (p.material >= 0) po["material"] = p.material;
      if (p.mode != GltfDocument::kTriangles) po["mode"] = p.mode;
      for (const auto& t : p.targets) {
        // An empty target still becomes {}, which keeps later targets lined up with their weights
        // and names.
        Json to = Json::object();
        for (const auto& [k, v] : t) to[k] = v;
        po["targets"].push_back(to);
      }
      Extra(po, p.extras, p.extensions);
      o["primitives"].push_back(po);
    }
    if (!m.weights.empty()) o["weights"] = Array(m.weights);
    Extra(o, m.extras, m.extensions);
    root["meshes"].push_back(o);
  }
  for (const auto& m : d.materials) {
    Json o = Json::object();
    Name(o, m.name);
    // Collected separately so that the whole block can be left out when each of its values is a
    // default.
    Json pbr = Json::object();
    if (m.baseColorFactor != std::array<double, 4>{1, 1, 1, 1}) pbr["baseColorFactor"] = Array(m.baseColorFactor);
    if (m.baseColorTexture.index >= 0) pbr["baseColorTexture"] = TextureRef(m.baseColorTexture, nullptr);
    if (m.metallicFactor != 1) pbr["metallicFactor"] = m.metallicFactor;
    if (m.roughnessFactor != 1) pbr["roughnessFactor"] = m.roughnessFactor;
    if (m.metallicRoughnessTexture.index >= 0)
      pbr["metallicRoughnessTexture"] = TextureRef(m.metallicRoughnessTexture, nullptr);
    if (!pbr.empty()) o["pbrMetallicRoughness"] = pbr;
    if (m.normalTexture.index >= 0) o["normalTexture"] = TextureRef(m.normalTexture, "scale");
    if (m.occlusionTexture.index >= 0) o["occlusionTexture"] = TextureRef(m.occlusionTexture, "strength");
    if (m.emissiveTexture.index >= 0) o["emissiveTexture"] = TextureRef(m.emissiveTexture, nullptr);
    if (m.emissiveFactor != std::array<double, 3>{0, 0, 0}) o["emissiveFactor"] = Array(m.emissiveFactor);
    if (m.alphaMode != "OPAQUE") o["alphaMode"] = m.alphaMode;
    // The cutoff has a meaning only in MASK mode; in other modes a changed value is not written.
    if (m.alphaMode == "MASK" && m.alphaCutoff != 0.5) o["alphaCutoff"] = m.alphaCutoff;
    if (m.doubleSided) o["doubleSided"] = true;
    Extra(o, m.extras, m.extensions);
    root["materials"].push_back(o);
  }
  for (const auto& t : d.textures) {
    Json o = Json::object();
    Name(o, t.name);
    if (t.sampler >= 0) o["sampler"] = t.sampler;
    if (t.source >= 0) o["source"] = t.source;
    Extra(o, t.extras, t.extensions);
    root["textures"].push_back(o);
  }
  for (const auto& im : d.images) {
    Json o;
    Name(o, im.name);
    // An image inside a buffer view needs its mimeType in glTF, so that key is written without a
    // test. Other images carry their bytes in the URI.
    if (im.bufferView >= 0) {
      o["bufferView"] = im.bufferView;
      o["mimeType"] = im.mimeType;
    } else {
      // The URI needs some media type, so a generic one fills the gap, but no mimeType key is
      // added for a type the document does not state.
      o["uri"] = DataUri(im.mimeType.empty() ? "application/octet-stream" : im.mimeType, im.embedded);
      if (!im.mimeType.empty()) o["mimeType"] = im.mimeType;
    }
    Extra(o, im.extras, im.extensions);
    root["images"].push_back(o);
  }
  for (const auto& s : d.samplers) {
    Json o = Json::object();
    Name(o, s.name);
    if (s.magFilter >= 0) o["magFilter"] = s.magFilter;
    if (s.minFilter >= 0) o["minFilter"] = s.minFilter;
    if (s.wrapS != 10497) o["wrapS"] = s.wrapS;
    if (s.wrapT != 10497) o["wrapT"] = s.wrapT;
    Extra(o, s.extras, s.extensions);
    root["samplers"].push_back(o);
  }
  for (const auto& s : d.skins) {
    Json o;
    Name(o, s.name);
    if (s.inverseBindMatrices >= 0) o["inverseBindMatrices"] = s.inverseBindMatrices;
    if (s.skeleton >= 0) o["skeleton"] = s.skeleton;
    o["joints"] = Array(s.joints);
    Extra(o, s.extras, s.extensions);
    root["skins"].push_back(o);
  }
  for (const auto& a : d.accessors) {
    Json o;
    Name(o, a.name);
    if (a.bufferView >= 0) o["bufferView"] = a.bufferView;
    if (a.byteOffset != 0) o["byteOffset"] = a.byteOffset;
    o["componentType"] = a.componentType;
    if (a.normalized) o["normalized"] = true;
    o["count"] = a.count;
    o["type"] = a.type;
    if (!a.min.empty()) o["min"] = Array(a.min);
    if (!a.max.empty()) o["max"] = Array(a.max);
    Extra(o, a.extras, a.extensions);
    root["accessors"].push_back(o);
  }
  for (const auto& v : d.bufferViews) {
    Json o;
    Name(o, v.name);
    o["buffer"] = v.buffer;
    if (v.byteOffset != 0) o["byteOffset"] = v.byteOffset;
    o["byteLength"] = v.byteLength;
    if (v.byteStride != 0) o["byteStride"] = v.byteStride;
    if (v.target != 0) o["target"] = v.target;
    Extra(o, v.extras, v.extensions);
    root["bufferViews"].push_back(o);
  }
  for (size_t i = 0; i < d.buffers.size(); ++i) {
    const auto& b = d.buffers[i];
    Json o;
    Name(o, b.name);
    // This is the size without padding. With 10 bytes in buffer 0 the JSON says 10 while the BIN
    // chunk is 12 long, a difference glTF permits.
    o["byteLength"] = b.data.size();
    // Buffer 0 has no URI, which is how a GLB loader knows to take its bytes from the BIN chunk.
    if (i > 0) o["uri"] = DataUri("application/octet-stream", b.data);
    Extra(o, b.extras, b.extensions);
    root["buffers"].push_back(o);
  }
  return root;
}

std::vector<uint8_t> GlbWriter::Write(const GltfDocument& document) {
  Json root = ToJson(document);
  // Must come before dump and before the sizes are taken, since it changes the length of the text.
  ShortenFloats(root);
  // dump throws on a string that is not valid UTF-8, so such a name ends the write with an
  // exception. The spaces added next are legal JSON whitespace and align the following chunk.
  std::string json = root.dump();
  while (json.size() % 4 != 0) json.push_back(' ');
  // Null means no BIN chunk at all; a buffer 0 that exists but is empty still gets a chunk header
  // with length 0.
  const std::vector<uint8_t>* bin = document.buffers.empty() ? nullptr : &document.buffers[0].data;
  // Rounds up to a multiple of four: 10 gives 13 / 4 * 4 = 12, and 12 stays 12.
  size_t binPadded = bin ? (bin->size() + 3) / 4 * 4 : 0;

  std::vector<uint8_t> out;
  // File header, JSON chunk header and text, then the optional BIN header and data. For 100 bytes
  // of JSON and 10 of data this is 12 + 8 + 100 + 8 + 12 = 140.
  uint64_t total = 12 + 8 + json.size() + (bin ? 8 + binPadded : 0);
  out.reserve(size_t(total));
  PutU32(out, 0x46546C67);
  PutU32(out, 2);
  PutU32(out, uint32_t(total));
  PutU32(out, uint32_t(json.size()));
  PutU32(out, 0x4E4F534A);
  out.insert(out.end(), json.begin(), json.end());
  if (bin) {
    PutU32(out, uint32_t(binPadded));
    PutU32(out, 0x004E4942);
    out.insert(out.end(), bin->begin(), bin->end());
    // The chunk header already counted these zero bytes, so leaving them out would make the
    // lengths disagree with the file.
    out.resize(out.size() + (binPadded - bin->size()), 0);
  }
  return out;
}

}  // namespace engine
