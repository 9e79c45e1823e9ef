/*
 * Turns the bytes of a binary glTF container into a GltfDocument, or into a message that says
 * where the first problem was found. Read walks the chunk headers, parses the JSON chunk, has
 * ParseDocument copy the JSON into records through a Parser, and then runs a Checker over the
 * finished records. Parser judges single values: type, range and required members. Checker judges
 * what needs the whole document, such as indexes between arrays, byte ranges and the node tree, so
 * it has to come last: an index may point into an array that is parsed later. Validate applies the
 * same Checker to a document the caller already holds.
 */
#include "engine/gltf/GlbReader.h"

#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "engine/json/JsonNumber.h"
#include "engine/json/JsonParse.h"
#include "engine/text/Base64.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// The tags are little-endian integers, so the first character sits in the lowest byte: 'g' is
// 0x67, the last two digits of 0x46546C67.
constexpr uint32_t kMagic = 0x46546C67;      // "glTF"
constexpr uint32_t kChunkJson = 0x4E4F534A;  // "JSON"
constexpr uint32_t kChunkBin = 0x004E4942;   // "BIN\0"

// Assembles the value byte by byte, so it works at any alignment and on any host byte order; the
// bytes 02 00 00 00 give 2. The caller must have checked that four bytes are readable.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Reads the JSON of a document into records, remembering the first error with its JSON path.
class Parser {
 public:
  // Only the first message is kept. Later failures leave it alone, so a callback may go on reading
  // members after an error without hiding the cause.
  bool Fail(const std::string& message) {
    if (ok_) error_ = "GLB: " + message;
    ok_ = false;
    return false;
  }
  bool ok() const { return ok_; }
  // The first error; empty while ok.
  const std::string& error() const { return error_; }

  // Members -------------------------------------------------------------------------------------
  const Json* Member(const Json& o, std::string_view key) {
    // Null means the key is absent. A key whose value is JSON null gives a valid pointer, so Int,
    // Bool and String report it as a wrong type instead of treating it as missing.
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
  }
  // Chosen for a mutable object; Extra needs it to move values out of the tree.
  Json* Member(Json& o, std::string_view key) {
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
  }
  // An absent member is no error and leaves out untouched, so the value the caller put there acts
  // as the default. The other member readers follow the same rule, and required members are
  // therefore tested separately with Member.
  void Int(const Json& o, const char* key, int& out, const std::string& path) {
    const Json* v = Member(o, key);
    if (!v) return;
    if (v->is_number_integer() && v->get<int64_t>() >= std::numeric_limits<int>::min() &&
        v->get<int64_t>() <= std::numeric_limits<int>::max())
      out = int(v->get<int64_t>());
    else if (v->is_number_unsigned() && v->get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max()))
      out = int(v->get<uint64_t>());
    else
      Fail(path + "." + key + ": expected an integer");
  }
  // Keeps the full 64-bit range, because byte lengths and counts are compared with real sizes only
  // later, in ParseDocument and Checker.
  void Size(const Json& o, const char* key, uint64_t& out, const std::string& path) {
    const Json* v = Member(o, key);
    if (!v) return;
    if (v->is_number_unsigned() || (v->is_number_integer() && v->get<int64_t>() >= 0))
      out = v->get<uint64_t>();
    else
      Fail(path + "." + key + ": expected a non-negative integer");
  }
  // The member is stored as a double, but json::ToFloatRange decides whether it is accepted, and
  // its refusal becomes the error here.
  void Number(const Json& o, const char* key, double& out, const std::string& path) {
    const Json* v = Member(o, key);
    if (!v) return;
    if (!json::ToFloatRange(*v, out)) Fail(path + "." + key + ": expected a number finite as a float");
  }
  void Bool(const Json& o, const char* key, bool& out, const std::string& path) {
    const Json* v = Member(o, key);
    if (!v) return;
    if (v->is_boolean()) out = v->get<bool>();
    else Fail(path + "." + key + ": expected a boolean");
  }
  void String(const Json& o, const char* key, std::string& out, const std::string& path) {
    const Json* v = Member(o, key);
    if (!v) return;
    if (v->is_string()) out = v->get<std::string>();
    else Fail(path + "." + key + ": expected a string");
  }
  // The length must be exactly N: with N = 3, arrays of two or four numbers fail before out is
  // touched. A bad element in the middle leaves the earlier ones written, which does no harm
  // because Read drops the document after an error.
  template <size_t N>
  void Numbers(const Json& o, const char* key, std::array<double, N>& out, const std::string& path) {
    const Json* v = Member(o, key);
    if (!v) return;
    if (!v->is_array() || v->size() != N) {
      Fail(path + "." + key + ": expected " + std::to_string(N) + " numbers");
      return;
    }
    for (size_t i = 0; i < N; ++i) {
      if (!json::ToFloatRange((*v)[i], out[i])) {
        Fail(path + "." + key + ": expected " + std::to_string(N) + " numbers finite as floats");
        return;
      }
    }
  }
  // Appends to out and accepts any length, including zero. Checker later compares an accessor's
  // min and max with its component count.
  void NumberList(const Json& o, const char* key, std::vector<double>& out, const std::string& path) {
    const Json* v = Member(o, key);
    if (!v) return;
    if (!v->is_array()) {
      Fail(path + "." + key + ": expected an array of numbers");
      return;
    }
    out.reserve(out.size() + v->size());
    for (const Json& e : *v) {
      double d = 0;
      if (!json::ToFloatRange(e, d)) {
        Fail(path + "." + key + ": expected an array of numbers finite as floats");
        return;
      }
      out.push_back(d);
    }
  }
  // Entries here cannot use -1 for "none" as single indexes can. The upper bound is only that of
  // int; Checker compares the entries with the array they point into.
  void IntList(const Json& o, const char* key, std::vector<int>& out, const std::string& path) {
    const Json* v = Member(o, key);
    if (!v) return;
    if (!v->is_array()) {
      Fail(path + "." + key + ": expected an array of integers");
      return;
    }
    out.reserve(out.size() + v->size());
    for (const Json& e : *v) {
      // An unsigned value above INT64_MAX turns negative in this conversion (2^64 - 1 becomes -1),
      // so the test for negative numbers refuses it as well.
      if (!(e.is_number_integer() || e.is_number_unsigned()) || e.get<int64_t>() < 0 ||
          e.get<int64_t>() > std::numeric_limits<int>::max()) {
        Fail(path + "." + key + ": expected an array of non-negative integers");
        return;
      }
      out.push_back(int(e.get<int64_t>()));
    }
  }
  void StringList(const Json& o, const char* key, std::vector<std::string>& out, const std::string& path) {
    const Json* v = Member(o, key);
    if (!v) return;
    if (!v->is_array()) {
      Fail(path + "." + key + ": expected an array of strings");
      return;
    }
    for (const Json& e : *v) {
      if (!e.is_string()) {
        Fail(path + "." + key + ": expected an array of strings");
        return;
      }
      out.push_back(e.get<std::string>());
    }
  }
  // Takes the object itself rather than a parent and a key, since morph targets are array elements
  // and have no key. It also checks that the value is an object, so callers need not.
  void AttributeMap(const Json& o, std::map<std::string, int>& out, const std::string& path) {
    if (!o.is_object()) {
      Fail(path + ": expected an object");
      return;
    }
    for (auto it = o.begin(); it != o.end(); ++it) {
      if (!(it->is_number_integer() || it->is_number_unsigned()) || it->get<int64_t>() < 0 ||
          it->get<int64_t>() > std::numeric_limits<int>::max()) {
        Fail(path + "." + it.key() + ": expected an accessor index");
        return;
      }
      out[it.key()] = int(it->get<int64_t>());
    }
  }
  // extras and extensions, kept raw: moved out of the parsed text's values, which nothing reads after.
  void Extra(Json& o, Json& extras, Json& extensions, const std::string& path) {
    // Call this once per object. A moved-from value stays under its key as null, so a second call
    // would overwrite the saved extras with null and report the extensions as a wrong type.
    if (Json* v = Member(o, "extras")) extras = std::move(*v);
    if (Json* v = Member(o, "extensions")) {
      if (!v->is_object()) Fail(path + ".extensions: expected an object");
      else
        extensions = std::move(*v);
    }
  }
  // Array of objects at the top level.
  template <class F>
  void Each(Json& root, const char* key, F&& f) {
    // An absent array counts as an empty one.
    Json* v = Member(root, key);
    if (!v) return;
    if (!v->is_array()) {
      Fail(std::string(key) + ": expected an array");
      return;
    }
    // Testing ok_ ends the loop after the first failing element. It also means that once an error
    // is recorded, later calls run no callbacks at all.
    for (size_t i = 0; i < v->size() && ok_; ++i) {
      std::string path = std::string(key) + "[" + std::to_string(i) + "]";
      // Callbacks can rely on getting an object, and on a path such as "accessors[3]" for their
      // messages.
      if (!(*v)[i].is_object()) {
        Fail(path + ": expected an object");
        return;
      }
      f((*v)[i], path);
    }
  }

  // An absent reference returns early and keeps the record's default index, which Checker accepts
  // when it is -1.
  void TextureRef(Json& o, const char* key, GltfDocument::TextureRef& ref, const std::string& path,
                  const char* scaleKey = nullptr) {
    Json* v = Member(o, key);
    if (!v) return;
    std::string p = path + "." + key;
    if (!v->is_object()) {
      Fail(p + ": expected an object");
      return;
    }
    Int(*v, "index", ref.index, p);
    // Catches a negative index, and a missing one as long as ref.index starts out negative.
    if (ref.index < 0) Fail(p + ".index: required");
    Int(*v, "texCoord", ref.texCoord, p);
    // One field serves two JSON names: "scale" for the normal texture and "strength" for the
    // occlusion texture. Other references pass no key and keep the default.
    if (scaleKey) Number(*v, scaleKey, ref.scale, p);
    Extra(*v, ref.extras, ref.extensions, p);
  }

 private:
  std::string error_;
  bool ok_ = true;
};

// Starting rfind at position 0 allows a match only there, so this is a prefix test that does not
// search the rest of a long URI.
bool IsDataUri(const std::string& uri) { return uri.rfind("data:", 0) == 0; }

// Decodes "data:<mime>;base64,<payload>".
std::optional<std::vector<uint8_t>> DecodeDataUri(const std::string& uri, std::string* mime) {
  // The URI must already have passed IsDataUri. Its first five characters are then "data:", so the
  // comma lies at 5 or later and comma - 5 cannot wrap.
  size_t comma = uri.find(',');
  if (comma == std::string::npos) return std::nullopt;
  std::string_view head(uri.data() + 5, comma - 5);
  const std::string_view suffix = ";base64";
  // The size test comes first because the subtraction in substr would wrap for a short head. For
  // "data:image/png;base64,AAAA" the comma is at 21, the head is "image/png;base64" and the mime
  // type "image/png". A head without the suffix, as in "data:,x", is refused.
  if (head.size() < suffix.size() || head.substr(head.size() - suffix.size()) != suffix) return std::nullopt;
  if (mime) *mime = std::string(head.substr(0, head.size() - suffix.size()));
  return Base64::Decode(std::string_view(uri).substr(comma + 1));
}

// Reports problems only through p, so the caller must test p.ok() before using d, which may be
// half filled. Each callback pushes its record last, which keeps the position in each vector equal
// to the index in the JSON array.
void ParseDocument(Parser& p, Json& root, std::span<const uint8_t> bin, bool hasBin, GltfDocument& d) {
  Json* asset = p.Member(root, "asset");
  if (!asset || !asset->is_object()) {
    p.Fail("asset: required object missing");
    return;
  }
  p.String(*asset, "version", d.asset.version, "asset");
  // String says nothing about an absent member, so the requirement needs its own test.
  if (!p.Member(*asset, "version")) p.Fail("asset.version: required");
  p.String(*asset, "generator", d.asset.generator, "asset");
  p.String(*asset, "copyright", d.asset.copyright, "asset");
  p.String(*asset, "minVersion", d.asset.minVersion, "asset");
  p.Extra(*asset, d.asset.extras, d.asset.extensions, "asset");
  // Only the first character is compared: "2.0" and "2.1" pass, "1.0" fails.
  if (!d.asset.version.empty() && d.asset.version[0] != '2') p.Fail("asset.version " + d.asset.version + " is not 2.x");

  p.Int(root, "scene", d.scene, "root");
  p.StringList(root, "extensionsUsed", d.extensionsUsed, "root");
  p.StringList(root, "extensionsRequired", d.extensionsRequired, "root");
  // Moves only these two members out of root; the arrays read below stay in place.
  p.Extra(root, d.extras, d.extensions, "root");

  p.Each(root, "buffers", [&](Json& o, const std::string& path) {
    GltfDocument::Buffer b;
    p.String(o, "name", b.name, path);
    uint64_t byteLength = 0;
    p.Size(o, "byteLength", byteLength, path);
    if (!p.Member(o, "byteLength")) p.Fail(path + ".byteLength: required");
    std::string uri;
    p.String(o, "uri", uri, path);
    p.Extra(o, b.extras, b.extensions, path);
    // The members above may have failed and left byteLength or uri at their starting values, so no
    // data is taken on their word.
    if (!p.ok()) return;
    if (uri.empty()) {
      // Earlier buffers have all been pushed by now, so an empty vector means this is buffer 0,
      // the one that glTF lets refer to the BIN chunk.
      if (!d.buffers.empty() || !hasBin) {
        p.Fail(path + ": a buffer without uri must be buffer 0 and needs the BIN chunk");
        return;
      }
      // The chunk may be longer than the buffer because chunks are padded to four bytes: a
      // byteLength of 10 in a 12-byte chunk keeps 10 bytes. The test must come before the iterator
      // arithmetic below, which would otherwise run past the end.
      if (byteLength > bin.size()) {
        p.Fail(path + ".byteLength " + std::to_string(byteLength) + " exceeds the BIN chunk (" +
               std::to_string(bin.size()) + " bytes)");
        return;
      }
      // A copy, because bin only views the caller's input, and the document must not depend on it
      // after Read returns.
      b.data.assign(bin.begin(), bin.begin() + std::ptrdiff_t(byteLength));
    } else if (IsDataUri(uri)) {
      auto bytes = DecodeDataUri(uri, nullptr);
      if (!bytes) {
        p.Fail(path + ".uri: not a base64 data URI");
        return;
      }
      if (bytes->size() < byteLength) {
        p.Fail(path + ".byteLength " + std::to_string(byteLength) + " exceeds its data (" +
               std::to_string(bytes->size()) + " bytes)");
        return;
      }
      // Only ever shrinks, given the test above, which also means the cast to size_t loses
      // nothing. Afterwards data.size() equals byteLength, and Checker uses that size as the limit
      // for buffer views.
      bytes->resize(size_t(byteLength));
      b.data = std::move(*bytes);
    } else {
      p.Fail(path + ".uri: external buffers are not supported");
      return;
    }
    d.buffers.push_back(std::move(b));
  });

  p.Each(root, "bufferViews", [&](Json& o, const std::string& path) {
    GltfDocument::BufferView v;
    p.String(o, "name", v.name, path);
    // A missing buffer stays at -1, which Checker refuses because it does not treat this index as
    // optional.
    v.buffer = -1;
    p.Int(o, "buffer", v.buffer, path);
    p.Size(o, "byteOffset", v.byteOffset, path);
    p.Size(o, "byteLength", v.byteLength, path);
    p.Size(o, "byteStride", v.byteStride, path);
    p.Int(o, "target", v.target, path);
    p.Extra(o, v.extras, v.extensions, path);
    d.bufferViews.push_back(std::move(v));
  });

  p.Each(root, "accessors", [&](Json& o, const std::string& path) {
    GltfDocument::Accessor a;
    p.String(o, "name", a.name, path);
    p.Int(o, "bufferView", a.bufferView, path);
    p.Size(o, "byteOffset", a.byteOffset, path);
    // Replaces the record's default, so a missing componentType reaches Checker as 0 rather than
    // as a plausible type. Clearing the type string below serves the same purpose.
    a.componentType = 0;
    p.Int(o, "componentType", a.componentType, path);
    p.Bool(o, "normalized", a.normalized, path);
    if (!p.Member(o, "count")) p.Fail(path + ".count: required");
    p.Size(o, "count", a.count, path);
    a.type.clear();
    p.String(o, "type", a.type, path);
    p.NumberList(o, "min", a.min, path);
    p.NumberList(o, "max", a.max, path);
    // A sparse block replaces some elements of the base data, so ignoring it would yield wrong
    // values without notice.
    if (p.Member(o, "sparse")) p.Fail(path + ": sparse accessors are not supported");
    p.Extra(o, a.extras, a.extensions, path);
    d.accessors.push_back(std::move(a));
  });

  p.Each(root, "images", [&](Json& o, const std::string& path) {
    GltfDocument::Image im;
    p.String(o, "name", im.name, path);
    p.Int(o, "bufferView", im.bufferView, path);
    p.String(o, "mimeType", im.mimeType, path);
    std::string uri;
    p.String(o, "uri", uri, path);
    p.Extra(o, im.extras, im.extensions, path);
    bool hasView = p.Member(o, "bufferView") != nullptr;
    // The two sides are equal when both sources are given (true, true) or neither is (false,
    // false). An empty uri counts as not given.
    if (hasView == !uri.empty()) {
      p.Fail(path + ": needs exactly one of bufferView and uri");
      return;
    }
    if (!uri.empty()) {
      std::string mime;
      // A URI of another kind gives nullopt just like a broken data URI, so both end in the same
      // message.
      auto bytes = IsDataUri(uri) ? DecodeDataUri(uri, &mime) : std::nullopt;
      if (!bytes) {
        p.Fail(path + ".uri: only base64 data URIs are supported");
        return;
      }
      im.embedded = std::move(*bytes);
      // The declared mimeType wins; the one in the URI only fills a gap.
      if (im.mimeType.empty()) im.mimeType = mime;
    }
    d.images.push_back(std::move(im));
  });

  p.Each(root, "samplers", [&](Json& o, const std::string& path) {
    GltfDocument::Sampler s;
    p.String(o, "name", s.name, path);
    p.Int(o, "magFilter", s.magFilter, path);
    p.Int(o, "minFilter", s.minFilter, path);
    p.Int(o, "wrapS", s.wrapS, path);
    p.Int(o, "wrapT", s.wrapT, path);
    p.Extra(o, s.extras, s.extensions, path);
    d.samplers.push_back(std::move(s));
  });

  p.Each(root, "textures", [&](Json& o, const std::string& path) {
    GltfDocument::Texture t;
    p.String(o, "name", t.name, path);
    p.Int(o, "sampler", t.sampler, path);
    p.Int(o, "source", t.source, path);
    p.Extra(o, t.extras, t.extensions, path);
    d.textures.push_back(std::move(t));
  });

  p.Each(root, "materials", [&](Json& o, const std::string& path) {
    GltfDocument::Material m;
    p.String(o, "name", m.name, path);
    // Without this object the material keeps the defaults of its record.
    if (Json* pbr = p.Member(o, "pbrMetallicRoughness")) {
      std::string pp = path + ".pbrMetallicRoughness";
      // A lookup in a value that is not an object finds nothing, so without this test a number or
      // an array here would pass as an empty object.
      if (!pbr->is_object()) {
        p.Fail(pp + ": expected an object");
        return;
      }
      p.Numbers(*pbr, "baseColorFactor", m.baseColorFactor, pp);
      p.TextureRef(*pbr, "baseColorTexture", m.baseColorTexture, pp);
      p.Number(*pbr, "metallicFactor", m.metallicFactor, pp);
      p.Number(*pbr, "roughnessFactor", m.roughnessFactor, pp);
      p.TextureRef(*pbr, "metallicRoughnessTexture", m.metallicRoughnessTexture, pp);
    }
    p.TextureRef(o, "normalTexture", m.normalTexture, path, "scale");
    p.TextureRef(o, "occlusionTexture", m.occlusionTexture, path, "strength");
    p.TextureRef(o, "emissiveTexture", m.emissiveTexture, path);
    p.Numbers(o, "emissiveFactor", m.emissiveFactor, path);
    p.String(o, "alphaMode", m.alphaMode, path);
    p.Number(o, "alphaCutoff", m.alphaCutoff, path);
    p.Bool(o, "doubleSided", m.doubleSided, path);
    p.Extra(o, m.extras, m.extensions, path);
    d.materials.push_back(std::move(m));
  });

  p.Each(root, "meshes", [&](Json& o, const std::string& path) {
    GltfDocument::Mesh m;
    p.String(o, "name", m.name, path);
    p.NumberList(o, "weights", m.weights, path);
    p.Extra(o, m.extras, m.extensions, path);
    Json* prims = p.Member(o, "primitives");
    // The type is tested before empty(), and the loop below can then index the array directly.
    if (!prims || !prims->is_array() || prims->empty()) {
      p.Fail(path + ".primitives: required non-empty array");
      return;
    }
    // The readers only record a failure, so the loop has to ask p.ok() itself to stop.
    for (size_t i = 0; i < prims->size() && p.ok(); ++i) {
      Json& po = (*prims)[i];
      std::string pp = path + ".primitives[" + std::to_string(i) + "]";
      if (!po.is_object()) {
        p.Fail(pp + ": expected an object");
        return;
      }
      GltfDocument::Primitive prim;
      const Json* attrs = p.Member(po, "attributes");
      if (!attrs) {
        p.Fail(pp + ".attributes: required");
        return;
      }
      p.AttributeMap(*attrs, prim.attributes, pp + ".attributes");
      p.Int(po, "indices", prim.indices, pp);
      p.Int(po, "material", prim.material, pp);
      p.Int(po, "mode", prim.mode, pp);
      if (const Json* targets = p.Member(po, "targets")) {
        if (!targets->is_array()) {
          p.Fail(pp + ".targets: expected an array");
          return;
        }
        for (size_t t = 0; t < targets->size() && p.ok(); ++t) {
          std::map<std::string, int> target;
          // An element that is not an object is reported by AttributeMap. The target is still
          // pushed, but the loop condition ends the loop right after.
          p.AttributeMap((*targets)[t], target, pp + ".targets[" + std::to_string(t) + "]");
          prim.targets.push_back(std::move(target));
        }
      }
      p.Extra(po, prim.extras, prim.extensions, pp);
      m.primitives.push_back(std::move(prim));
    }
    d.meshes.push_back(std::move(m));
  });

  p.Each(root, "skins", [&](Json& o, const std::string& path) {
    GltfDocument::Skin s;
    p.String(o, "name", s.name, path);
    p.Int(o, "inverseBindMatrices", s.inverseBindMatrices, path);
    p.Int(o, "skeleton", s.skeleton, path);
    // Missing joints leave an empty list, which Checker reports.
    p.IntList(o, "joints", s.joints, path);
    p.Extra(o, s.extras, s.extensions, path);
    d.skins.push_back(std::move(s));
  });

  p.Each(root, "nodes", [&](Json& o, const std::string& path) {
    GltfDocument::Node n;
    p.String(o, "name", n.name, path);
    p.IntList(o, "children", n.children, path);
    p.Int(o, "mesh", n.mesh, path);
    p.Int(o, "skin", n.skin, path);
    if (p.Member(o, "matrix")) {
      // Records that a matrix was written, so it can be told from the default whatever its values
      // are. Translation, rotation and scale are read as well; no precedence is settled here.
      n.hasMatrix = true;
      p.Numbers(o, "matrix", n.matrix, path);
    }
    p.Numbers(o, "translation", n.translation, path);
    p.Numbers(o, "rotation", n.rotation, path);
    p.Numbers(o, "scale", n.scale, path);
    p.NumberList(o, "weights", n.weights, path);
    p.Extra(o, n.extras, n.extensions, path);
    d.nodes.push_back(std::move(n));
  });

  p.Each(root, "scenes", [&](Json& o, const std::string& path) {
    GltfDocument::Scene s;
    p.String(o, "name", s.name, path);
    p.IntList(o, "nodes", s.nodes, path);
    p.Extra(o, s.extras, s.extensions, path);
    d.scenes.push_back(std::move(s));
  });
}

// Extensions that change how buffers or images are encoded: without support for them the data
// cannot be read, so a document that requires one is refused.
bool IsUnsupportedRequired(const std::string& name) {
  // Names are compared exactly, and Checker passes in only those from extensionsRequired. A
  // document that lists one of these merely in extensionsUsed is not refused for it.
  return name == "KHR_draco_mesh_compression" || name == "EXT_meshopt_compression" ||
         name == "KHR_texture_basisu" || name == "EXT_texture_webp" || name == "KHR_mesh_quantization_sparse";
}

// Checks the links between finished records and stops at the first fault. It keeps references to
// the document and the options, so both must outlive it. It assumes nothing about how the document
// was made, since Validate may pass one that never went through Parser.
class Checker {
 public:
  Checker(const GltfDocument& d, const GlbReader::Options& options) : d_(d), options_(options) {}

  // Overwrites the message without asking, unlike Parser, because every caller returns false at
  // once and so a run sets it only once.
  bool Fail(const std::string& message) {
    error_ = "GLB: " + message;
    return false;
  }
  // Why Run failed.
  const std::string& error() const { return error_; }
  // `path()` makes the element's path, only for the message: a document has thousands of indexes.
  template <class Path>
  bool Index(int index, size_t size, const Path& path, const char* what, bool optional = true) {
    // Only -1 stands for "none". Another negative number fails even where the index is optional.
    if (index == -1 && optional) return true;
    // The sign is tested before the cast, which would turn a negative index into a huge one. With
    // three images, 2 passes and 3 fails.
    if (index >= 0 && size_t(index) < size) return true;
    return Fail(path() + " " + std::to_string(index) + " out of range (" + std::to_string(size) + " " + what + ")");
  }

  // The order carries guarantees: buffer views are checked before the accessors that measure
  // themselves against them, and accessors before the skins that read their type and count.
  bool Run() {
    for (const auto& name : d_.extensionsRequired)
      if (IsUnsupportedRequired(name)) return Fail("required extension " + name + " is not supported");
    for (size_t i = 0; i < d_.bufferViews.size(); ++i)
      if (!BufferView(i)) return false;
    for (size_t i = 0; i < d_.accessors.size(); ++i)
      if (!Accessor(i)) return false;
    for (size_t i = 0; i < d_.images.size(); ++i) {
      const auto& im = d_.images[i];
      auto path = [&] { return "images[" + std::to_string(i) + "].bufferView"; };
      if (!Index(im.bufferView, d_.bufferViews.size(), path, "buffer views")) return false;
    }
    for (size_t i = 0; i < d_.textures.size(); ++i) {
      auto path = [&] { return "textures[" + std::to_string(i) + "]"; };
      if (!Index(
              d_.textures[i].source, d_.images.size(), [&] { return path() + ".source"; }, "images"))
        return false;
      if (!Index(
              d_.textures[i].sampler, d_.samplers.size(), [&] { return path() + ".sampler"; }, "samplers"))
        return false;
    }
    for (size_t i = 0; i < d_.materials.size(); ++i) {
      const auto& m = d_.materials[i];
      auto path = [&] { return "materials[" + std::to_string(i) + "]"; };
      // The pairs hold pointers, so copying one into ref does not copy a texture reference with
      // its extras.
      for (auto ref : {std::pair{&m.baseColorTexture, "baseColorTexture"},
                       {&m.metallicRoughnessTexture, "metallicRoughnessTexture"},
                       {&m.normalTexture, "normalTexture"},
                       {&m.occlusionTexture, "occlusionTexture"},
                       {&m.emissiveTexture, "emissiveTexture"}})
        if (!Index(
                ref.first->index, d_.textures.size(), [&] { return path() + "." + ref.second + ".index"; }, "textures"))
          return false;
      // A material without alphaMode keeps the default of its record, so that default must be one
      // of these three.
      if (m.alphaMode != "OPAQUE" && m.alphaMode != "MASK" && m.alphaMode != "BLEND")
        return Fail(path() + ".alphaMode " + m.alphaMode + " is not OPAQUE, MASK or BLEND");
    }
    for (size_t i = 0; i < d_.meshes.size(); ++i)
      if (!Mesh(i)) return false;
    for (size_t i = 0; i < d_.skins.size(); ++i) {
      const auto& s = d_.skins[i];
      auto path = [&] { return "skins[" + std::to_string(i) + "]"; };
      if (s.joints.empty()) return Fail(path() + ".joints: required non-empty array");
      // A joint must name a real node, hence the false: -1 is refused here, while skeleton below
      // may be -1.
      for (size_t j = 0; j < s.joints.size(); ++j)
        if (!Index(
                s.joints[j], d_.nodes.size(), [&] { return path() + ".joints[" + std::to_string(j) + "]"; }, "nodes",
                false))
          return false;
      if (!Index(
              s.skeleton, d_.nodes.size(), [&] { return path() + ".skeleton"; }, "nodes"))
        return false;
      if (!Index(
              s.inverseBindMatrices, d_.accessors.size(), [&] { return path() + ".inverseBindMatrices"; }, "accessors"))
        return false;
      // The Index call above has already ruled out everything but -1 and valid positions, so this
      // lookup stays in bounds.
      if (s.inverseBindMatrices >= 0) {
        const auto& a = d_.accessors[size_t(s.inverseBindMatrices)];
        if (a.type != "MAT4" || a.componentType != GltfDocument::kFloat)
          return Fail(path() + ".inverseBindMatrices: accessor must be float MAT4");
        // Spare matrices are allowed, missing ones are not: for 20 joints, 21 matrices pass and 19
        // fail.
        if (a.count < s.joints.size())
          return Fail(path() + ".inverseBindMatrices: " + std::to_string(a.count) + " matrices for " +
                      std::to_string(s.joints.size()) + " joints");
      }
    }
    if (!Nodes()) return false;
    for (size_t i = 0; i < d_.scenes.size(); ++i)
      for (size_t k = 0; k < d_.scenes[i].nodes.size(); ++k)
        if (!Index(
                d_.scenes[i].nodes[k], d_.nodes.size(),
                [&] { return "scenes[" + std::to_string(i) + "].nodes[" + std::to_string(k) + "]"; }, "nodes", false))
          return false;
    // The default scene is optional, so -1 passes.
    return Index(
        d_.scene, d_.scenes.size(), [] { return std::string("scene"); }, "scenes");
  }

 private:
  bool BufferView(size_t i) {
    const auto& v = d_.bufferViews[i];
    auto path = [&] { return "bufferViews[" + std::to_string(i) + "]"; };
    // Must succeed before the next line uses the index to look up the buffer.
    if (!Index(
            v.buffer, d_.buffers.size(), [&] { return path() + ".buffer"; }, "buffers", false))
      return false;
    uint64_t size = d_.buffers[size_t(v.buffer)].data.size();
    // Subtracts instead of adding, because offset + length can wrap. In a 100-byte buffer, offset
    // 8 with length 2^64 - 4 would add up to 4 and pass; compared with 100 - 8 = 92, it fails. The
    // first test keeps the subtraction from wrapping.
    if (v.byteOffset > size || v.byteLength > size - v.byteOffset)
      return Fail(path() + " range " + std::to_string(v.byteOffset) + "+" + std::to_string(v.byteLength) +
                  " exceeds buffers[" + std::to_string(v.buffer) + "] (" + std::to_string(size) + " bytes)");
    // Zero means that the elements are tightly packed; Accessor then uses the element size as the
    // stride.
    if (v.byteStride != 0 && (v.byteStride < 4 || v.byteStride > 252 || v.byteStride % 4 != 0))
      return Fail(path() + ".byteStride " + std::to_string(v.byteStride) + " is not a multiple of 4 in 4..252");
    return true;
  }

  bool Accessor(size_t i) {
    const auto& a = d_.accessors[i];
    auto path = [&] { return "accessors[" + std::to_string(i) + "]"; };
    int components = GltfDocument::ComponentCount(a.type);
    int componentSize = GltfDocument::ComponentSize(a.componentType);
    // Zero means the name or code is unknown. Both tests must stay ahead of the divisions and the
    // modulo below, whose divisors come from these two numbers.
    if (components == 0) return Fail(path() + ".type \"" + a.type + "\" is not a glTF accessor type");
    if (componentSize == 0) return Fail(path() + ".componentType " + std::to_string(a.componentType) + " is not valid");
    // An empty list means that no bounds were given; otherwise there must be one value per
    // component.
    if (!a.min.empty() && a.min.size() != size_t(components))
      return Fail(path() + ".min: expected " + std::to_string(components) + " values");
    if (!a.max.empty() && a.max.size() != size_t(components))
      return Fail(path() + ".max: expected " + std::to_string(components) + " values");
    // Bytes of one element without stride: a float VEC3 takes 3 * 4 = 12.
    uint64_t element = uint64_t(components) * uint64_t(componentSize);
    // An accessor without a buffer view stands for elements that are all zero.
    if (a.bufferView < 0) {
      if (a.bufferView != -1) return Fail(path() + ".bufferView " + std::to_string(a.bufferView) + " out of range");
      // No bytes in the file back this count, so a tiny file could otherwise ask for a huge amount
      // of memory. Dividing avoids overflow in count * element: with a limit of 1000 bytes and
      // 12-byte elements, 1000 / 12 = 83, so 83 elements pass and 84 fail.
      if (a.count > options_.maxZeroAccessorBytes / element)
        return Fail(path() + ": " + std::to_string(a.count) + " zero elements exceed the limit");
      return true;
    }
    if (!Index(
            a.bufferView, d_.bufferViews.size(), [&] { return path() + ".bufferView"; }, "buffer views"))
      return false;
    const auto& v = d_.bufferViews[size_t(a.bufferView)];
    uint64_t stride = v.byteStride ? v.byteStride : element;
    // Elements wider than the stride would overlap: 12-byte elements cannot be placed 8 bytes
    // apart.
    if (stride < element)
      return Fail(path() + ": element of " + std::to_string(element) + " bytes exceeds the stride " +
                  std::to_string(stride));
    if (a.byteOffset % uint64_t(componentSize) != 0)
      return Fail(path() + ".byteOffset " + std::to_string(a.byteOffset) + " is not aligned to its component size");
    // No elements need no bytes, and count - 1 below would wrap for zero.
    if (a.count == 0) return true;
    // offset + stride * (count - 1) + element <= byteLength, without overflow.
    uint64_t length = v.byteLength;
    // The tests run from left to right, and each keeps the next subtraction from wrapping. With
    // length 100, offset 4, element 12 and stride 16, (100 - 4 - 12) / 16 = 5, so six elements
    // fit: the last ends at 4 + 5 * 16 + 12 = 96, and a seventh would end at 112.
    bool fits = a.byteOffset <= length && element <= length - a.byteOffset &&
                (a.count - 1) <= (length - a.byteOffset - element) / stride;
    if (!fits)
      return Fail(path() + " range " + std::to_string(a.byteOffset) + "+" + std::to_string(a.count) + "x" +
                  std::to_string(stride) + " exceeds bufferViews[" + std::to_string(a.bufferView) + "] (" +
                  std::to_string(length) + " bytes)");
    return true;
  }

  bool Mesh(size_t i) {
    const auto& m = d_.meshes[i];
    auto path = [&] { return "meshes[" + std::to_string(i) + "]"; };
    // The first primitive sets the number that the others must match. The empty case is guarded
    // because Validate can receive a mesh without primitives, which ParseDocument would have
    // refused.
    size_t targetCount = m.primitives.empty() ? 0 : m.primitives[0].targets.size();
    for (size_t k = 0; k < m.primitives.size(); ++k) {
      const auto& prim = m.primitives[k];
      auto pp = [&] { return path() + ".primitives[" + std::to_string(k) + "]"; };
      // An attribute that is listed must name an accessor, so -1 is refused, whereas indices and
      // material below may be absent.
      for (const auto& attribute : prim.attributes)
        if (!Index(
                attribute.second, d_.accessors.size(), [&] { return pp() + ".attributes." + attribute.first; },
                "accessors", false))
          return false;
      if (!Index(
              prim.indices, d_.accessors.size(), [&] { return pp() + ".indices"; }, "accessors"))
        return false;
      if (!Index(
              prim.material, d_.materials.size(), [&] { return pp() + ".material"; }, "materials"))
        return false;
      // glTF numbers its primitive modes from 0 (points) to 6 (triangle fan).
      if (prim.mode < 0 || prim.mode > 6) return Fail(pp() + ".mode " + std::to_string(prim.mode) + " is not valid");
      if (prim.targets.size() != targetCount)
        return Fail(pp() + ".targets: every primitive of a mesh needs the same number of morph targets");
      for (size_t t = 0; t < prim.targets.size(); ++t)
        for (const auto& attribute : prim.targets[t])
          if (!Index(
                  attribute.second, d_.accessors.size(),
                  [&] { return pp() + ".targets[" + std::to_string(t) + "]." + attribute.first; }, "accessors", false))
            return false;
    }
    return true;
  }

  // Children in range, no node with two parents, no cycles.
  bool Nodes() {
    size_t n = d_.nodes.size();
    // Holds the parent found so far for each node. Nodes still at -1 after the first loop are
    // roots.
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; ++i) {
      const auto& node = d_.nodes[i];
      auto path = [&] { return "nodes[" + std::to_string(i) + "]"; };
      if (!Index(
              node.mesh, d_.meshes.size(), [&] { return path() + ".mesh"; }, "meshes"))
        return false;
      if (!Index(
              node.skin, d_.skins.size(), [&] { return path() + ".skin"; }, "skins"))
        return false;
      for (size_t k = 0; k < node.children.size(); ++k) {
        int c = node.children[k];
        if (!Index(
                c, n, [&] { return path() + ".children[" + std::to_string(k) + "]"; }, "nodes", false))
          return false;
        // The walk below would also find this as a cycle, but this message names the mistake
        // directly.
        if (size_t(c) == i) return Fail(path() + " is its own child");
        // Also catches a child listed twice by the same node; the message then names that node as
        // both parents.
        if (parent[size_t(c)] != -1)
          return Fail("nodes[" + std::to_string(c) + "] has two parents (" + std::to_string(parent[size_t(c)]) +
                      " and " + std::to_string(i) + ")");
        parent[size_t(c)] = int(i);
      }
    }
    // With one parent each, a cycle is a chain of parents that never reaches a root.
    std::vector<char> state(n, 0);  // 0 unknown, 1 on the current walk, 2 reaches a root
    std::vector<size_t> walk;
    // Follows the parents upwards from each node. With parent[0] = 1, parent[1] = 2 and 2 a root,
    // the walk from 0 settles all three, and the walks from 1 and 2 stop at once. Each node is
    // thus walked only once, and a deep chain costs no call stack.
    for (size_t i = 0; i < n; ++i) {
      walk.clear();
      for (size_t at = i;;) {
        if (state[at] == 2) break;
        // Finished walks have been raised to 2, so a 1 can only come from the current walk: the
        // chain has come back to itself.
        if (state[at] == 1) return Fail("nodes[" + std::to_string(at) + "] is part of a cycle");
        state[at] = 1;
        walk.push_back(at);
        // The root is already in walk at this point, so it is marked as settled with the rest.
        if (parent[at] < 0) break;
        at = size_t(parent[at]);
      }
      for (size_t w : walk) state[w] = 2;
    }
    return true;
  }

  const GltfDocument& d_;
  const GlbReader::Options& options_;
  std::string error_;
};

}  // namespace

// The temporary Options lives until the call returns, and the result keeps no reference to it.
Result<GltfDocument> GlbReader::Read(std::span<const uint8_t> bytes) { return Read(bytes, Options{}); }

Result<GltfDocument> GlbReader::Read(std::span<const uint8_t> bytes, const Options& options) {
  // Adds the prefix for errors found here. Messages from Parser and Checker already carry it, so
  // they go straight to Fail below.
  auto fail = [](const std::string& message) { return Fail("GLB: " + message); };
  // The header is three 32-bit numbers: signature, version and total length. This test covers all
  // three reads.
  if (bytes.size() < 12) return fail("file of " + std::to_string(bytes.size()) + " bytes is shorter than the header");
  if (ReadU32(bytes.data()) != kMagic) return fail("wrong signature (not a binary glTF file)");
  uint32_t version = ReadU32(bytes.data() + 4);
  if (version != 2) return fail("container version " + std::to_string(version) + " is not 2");
  // Widened to 64 bits so that the offset arithmetic below cannot overflow. Bytes after this
  // length are ignored, and a length of 12 or less skips the loop and ends in "no JSON chunk".
  uint64_t length = ReadU32(bytes.data() + 8);
  if (length > bytes.size())
    return fail("header length " + std::to_string(length) + " exceeds the file (" + std::to_string(bytes.size()) + " bytes)");

  std::span<const uint8_t> jsonChunk, binChunk;
  bool hasJson = false, hasBin = false;
  uint64_t at = 12;
  for (int chunk = 0; at < length; ++chunk) {
    // The loop condition gives at < length, so the subtraction cannot wrap. The 8 bytes are the
    // chunk's length and type.
    if (length - at < 8) return fail("chunk " + std::to_string(chunk) + " header is truncated");
    uint64_t chunkLength = ReadU32(bytes.data() + at);
    uint32_t type = ReadU32(bytes.data() + at + 4);
    at += 8;
    // Compares with what is left rather than adding to at; passing it keeps at <= length for the
    // next round.
    if (chunkLength > length - at)
      return fail("chunk " + std::to_string(chunk) + " length " + std::to_string(chunkLength) + " exceeds the file");
    std::span<const uint8_t> data = bytes.subspan(size_t(at), size_t(chunkLength));
    if (chunk == 0) {
      if (type != kChunkJson) return fail("first chunk is not JSON");
      jsonChunk = data;
      hasJson = true;
    } else if (chunk == 1 && type == kChunkBin) {
      binChunk = data;
      // Kept apart from binChunk because an empty BIN chunk also gives an empty span, yet still
      // allows a buffer 0 of zero bytes.
      hasBin = true;
    } else if (type == kChunkJson || type == kChunkBin) {
      // BIN is accepted only as the second chunk, so one that follows a skipped chunk of another
      // type ends here too.
      return fail("chunk " + std::to_string(chunk) + " repeats a JSON or BIN chunk");
    }  // other chunk types are skipped, as glTF asks
    // No rounding is needed, because glTF counts the padding in the chunk length.
    at += chunkLength;
  }
  if (!hasJson) return fail("no JSON chunk");
  // A view into the caller's bytes, not a copy, so they must stay valid while the text is parsed.
  std::string_view text(reinterpret_cast<const char*>(jsonChunk.data()), jsonChunk.size());
  // Clamped before the cast, because a limit above INT64_MAX would turn negative.
  const engine::json::Limits limits{static_cast<int64_t>(std::min<uint64_t>(options.maxJsonBytes, INT64_MAX)),
                                    options.maxJsonDepth};
  auto parsed = engine::json::Parse(text, limits);
  if (!parsed) return fail("JSON chunk: " + parsed.error());
  // A mutable reference, since ParseDocument moves extras and extensions out of the tree.
  Json& root = *parsed;
  if (!root.is_object()) return fail("JSON chunk is not an object");

  GltfDocument document;
  Parser parser;
  try {
    ParseDocument(parser, root, binChunk, hasBin, document);
  } catch (const std::exception& e) {
    // Only a nlohmann conversion could throw here; all types are checked before, so this is a
    // safety net that keeps a reader bug from escaping as an exception.
    return fail(std::string("JSON: ") + e.what());
  }
  // What the document keeps has been copied or moved out by now, and nothing below reads root, so
  // the tree can go before the checks start.
  json::Release(root);
  // Must come before Checker: a half-filled document would produce follow-up errors that hide the
  // real one.
  if (!parser.ok()) return Fail(parser.error());
  if (Checker checker(document, options); !checker.Run()) return Fail(checker.error());
  return document;
}

// Uses the default limits. A document read with a larger maxZeroAccessorBytes can therefore pass
// Read and still fail here.
Result<void> GlbReader::Validate(const GltfDocument& document) {
  Options options;
  if (Checker checker(document, options); !checker.Run()) return Fail(checker.error());
  return {};
}

}  // namespace engine
