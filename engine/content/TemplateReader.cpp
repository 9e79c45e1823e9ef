/*
 * Turns the bytes of a GLB into a Prefab in two steps. Parse reads the document, then makes the
 * object tree, the meshes and the textures as independent parts, and stores each result or fault
 * in a TemplateSource. Build uses that source up: a Builder moves the textures, node table and
 * meshes into place, makes materials and renderers, adds the components listed in the node extras
 * and fills in their fields. Faults are reported in the order of the Builder's stages, whichever
 * part finished first. Read runs both steps in a row.
 */
#include "engine/content/TemplateReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "engine/content/AssetReference.h"
#include "engine/content/ContentTypes.h"
#include "engine/content/TemplateFormat.h"
#include "engine/content/TemplateSource.h"
#include "engine/core/Settings.h"
#include "engine/core/TaskPool.h"
#include "engine/gltf/GlbReader.h"
#include "engine/gltf/GltfImport.h"
#include "engine/json/JsonNumber.h"
#include "engine/json/JsonRecord.h"
#include "engine/log/Debug.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PngReader.h"
#include "engine/render/ShaderRegistry.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {

namespace {

using Json = nlohmann::json;
using F = TemplateFormat;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// `image` resampled by nearest point to size x size.
Image ScaledNearest(const Image& image, int size) {
  Image out;
  out.Resize(size, size);
  for (int y = 0; y < size; ++y) {
    // The product is taken in 64 bits and divided last. With height 6000 and size 4096, the last
    // row 4095 reads source row 5998; as y stays below size, the result stays below the height.
    const int sy = int(int64_t(y) * image.height / size);
    for (int x = 0; x < size; ++x) std::memcpy(out.At(x, y), image.At(int(int64_t(x) * image.width / size), sy), 4);
  }
  return out;
}

// The mesh of a node's (mesh, skin) pair, or the fault that stops it (the text after the node).
TemplateSource::MeshRead ReadMesh(const GltfDocument& doc, int meshIndex, int skinIndex) {
  auto data = GltfImport::ReadMesh(doc, meshIndex);
  if (!data) return Fail(data.error());
  auto mesh = std::make_shared<Mesh>();
  mesh->name = !data->name.empty() ? data->name : "mesh_" + std::to_string(meshIndex);
  mesh->positions = std::move(data->positions);
  mesh->normals = std::move(data->normals);
  mesh->uvs = std::move(data->uv0);
  for (auto& sub : data->subMeshes) mesh->subMeshes.push_back(std::move(sub.indices));
  if (!data->joints.empty()) {
    // Without a skin the joint count is 0, so a vertex with any nonzero weight is refused below.
    size_t jointCount = skinIndex >= 0 ? doc.skins[size_t(skinIndex)].joints.size() : 0;
    mesh->boneWeights.resize(data->joints.size());
    for (size_t v = 0; v < data->joints.size(); ++v)
      for (int k = 0; k < 4; ++k) {
        uint32_t joint = data->joints[v][k];
        float weight = data->weights[v][k];
        // Only joints that carry weight are checked. An unused slot with weight 0 may hold any
        // index, and that index is copied as it stands.
        if (weight != 0 && joint >= jointCount)
          return Fail("vertex " + std::to_string(v) + " uses joint " + std::to_string(joint) + " of " +
                      std::to_string(jointCount));
        mesh->boneWeights[v].bone[k] = int(joint);
        mesh->boneWeights[v].weight[k] = weight;
      }
  }
  for (auto& shape : data->blendShapes) {
    BlendShape s;
    s.name = std::move(shape.name);
    BlendShapeFrame frame;
    // Each shape gets a single frame, placed at weight 100, which holds its full deltas.
    frame.weight = 100;
    frame.deltaPositions = std::move(shape.deltaPositions);
    frame.deltaNormals = std::move(shape.deltaNormals);
    s.frames.push_back(std::move(frame));
    mesh->blendShapes.push_back(std::move(s));
  }
  // The bind poses come from the skin but are stored in the mesh, so one glTF mesh used with two
  // skins needs two Mesh objects. This is why meshes are keyed by (mesh, skin) pairs everywhere in
  // this code.
  if (skinIndex >= 0) {
    auto binds = GltfImport::InverseBindMatrices(doc, skinIndex);
    if (!binds) return Fail(binds.error());
    mesh->bindPoses = std::move(*binds);
  }
  // Checked last, when positions, weights, shapes and bind poses are all in place.
  if (auto valid = mesh->Validate(); !valid) return Fail("mesh " + Quoted(mesh->name) + ": " + valid.error());
  return mesh;
}

// A texture decoded from its image, or why it cannot be used; `scaled` when it was larger than the
// limit and was scaled down to it.
struct TextureRead {
  Result<std::shared_ptr<Texture2D>> texture = Fail("not read");
  bool scaled = false;
};

// Texture i of the document (`limit` the largest width or height kept as it is).
TextureRead ReadTexture(const GltfDocument& doc, size_t i, int limit, int64_t maxImageBytes) {
  const auto& t = doc.textures[i];
  std::string path = "textures[" + std::to_string(i) + "]";
  // A texture without an image is a fault, not an empty texture: it will stop the whole template
  // in KeepTextures.
  if (t.source < 0) return {Fail(path + ": no image")};
  const auto& image = doc.images[size_t(t.source)];
  if (!image.mimeType.empty() && image.mimeType != "image/png")
    return {Fail(path + ": image type " + image.mimeType + " is not supported (PNG only)")};
  auto bytes = GltfImport::ImageBytes(doc, t.source);
  auto texture = std::make_shared<Texture2D>();
  texture->name = !t.name.empty() ? t.name : !image.name.empty() ? image.name : "texture_" + std::to_string(i);
  // The size from the header, before anything is decoded.
  auto png = PngReader::Open(bytes.data(), bytes.size());
  // From here on an empty text means that nothing has failed; the size check and the decoder may
  // still fill it in.
  std::string why = png.error();
  const int width = png ? png->dimensions().width : 0, height = png ? png->dimensions().height : 0;
  // The product is taken in 64 bits because a header can claim any size: 32768 x 32768 x 4 is
  // 4294967296, which does not fit in 32 bits. The test comes before Decode, so an oversized image
  // is refused without its pixels being unpacked.
  if (png && int64_t(width) * height * 4 > maxImageBytes) {
    why = "image " + std::to_string(width) + "x" + std::to_string(height) + " decodes to more than " +
          std::to_string(maxImageBytes) + " bytes";
  } else if (png) {
    auto decoded = png->Decode(std::max(width, height));
    if (decoded)
      texture->image = std::move(*decoded);
    else
      why = decoded.error();
  }
  if (!why.empty()) return {Fail(path + ": " + why)};
  TextureRead read;
  // One side over the limit is enough, and the result is then limit x limit: with a limit of 4096,
  // an 8192 x 4096 image becomes 4096 x 4096. The width and height are still those of the header.
  if (width > limit || height > limit) {
    read.scaled = true;
    texture->image = ScaledNearest(texture->image, limit);
  }
  // A texture that names no sampler keeps the defaults of Texture2D.
  if (t.sampler >= 0) {
    const auto& s = doc.samplers[size_t(t.sampler)];
    // The engine texture has one wrap setting for both axes, so clamping on either axis clamps
    // both.
    if (s.wrapS == 33071 || s.wrapT == 33071) texture->wrap = TextureWrap::Clamp;
    if (s.magFilter == 9728) texture->filter = TextureFilter::Point;
    texture->mipmaps = !(s.minFilter == 9728 || s.minFilter == 9729);
  }
  read.texture = std::move(texture);
  return read;
}

// The textures read, taken in file order into `source` up to the first that cannot be used.
void KeepTextures(std::vector<TextureRead>& reads, TemplateSource& source) {
  // Stopping at the first fault gives the same error and the same warnings as reading one texture
  // after another, even if later ones were already decoded on workers.
  for (TextureRead& read : reads) {
    if (!read.texture) {
      source.texturesRead = Fail(read.texture.error());
      return;
    }
    if (read.scaled) source.warnings.push_back("texture is to large...: " + (*read.texture)->name);
    // Nothing is skipped on the way to this line, so a texture's position in the list equals its
    // index in the document. Materials rely on that when they look textures up by index.
    source.textures.push_back(std::move(*read.texture));
  }
}

// part(0) .. part(count - 1): on `workers` when given, otherwise in order on this thread.
void EachPart(TaskPool* workers, size_t count, const std::function<void(size_t)>& part) {
  // Parts may run at the same time here, so each may write only to its own result. Callers use the
  // results right after this returns, so ForEach has to wait for all the parts.
  if (workers)
    workers->ForEach(count, part);
  else
    for (size_t i = 0; i < count; ++i) part(i);
}

// Deeper trees are refused: the engine walks object trees recursively.
constexpr size_t kMaxDepth = 256;

// Gives the text that starts node errors, such as: node 3 "Hips".
std::string NodeName(const GltfDocument& doc, size_t i) {
  return "node " + std::to_string(i) + " " + Quoted(doc.nodes[i].name);
}

// The template's game objects in `prefab`'s inert scene, one per node of the GLB's scene with its
// name and local pose (`objects` by node index, null for a node outside the scene); a GLB with
// several root nodes gets a root object named after the template. Nothing outside the Prefab is
// touched, so that Parse makes the tree on the thread that parses.
Result<void> BuildTree(const GltfDocument& doc, Prefab& prefab, std::vector<GameObject*>& objects) {
  size_t n = doc.nodes.size();
  objects.assign(n, nullptr);
  // Marks each node that appears in some child list; what stays unmarked is a possible root.
  std::vector<bool> hasParent(n, false);
  for (const auto& node : doc.nodes)
    for (int c : node.children) hasParent[size_t(c)] = true;
  std::vector<int> roots;
  if (!doc.scenes.empty()) {
    // The document's default scene, or the first one when it names none. Nodes that this scene
    // doesn't reach get no object.
    roots = doc.scenes[size_t(doc.scene >= 0 ? doc.scene : 0)].nodes;
  } else {
    // With no scene in the file, every node without a parent is a root.
    for (size_t i = 0; i < n; ++i)
      if (!hasParent[i]) roots.push_back(int(i));
  }
  if (roots.empty()) return Fail("the file has no nodes");
  // A scene lists roots; a root listed twice, or a listed node that has a parent, would make a
  // node appear twice.
  for (int r : roots)
    if (hasParent[size_t(r)]) return Fail(NodeName(doc, size_t(r)) + " is listed as a scene root but has a parent");
  // Each root's subtree in pre-order, siblings in file order, without recursion (a file can nest
  // nodes deeply).
  std::vector<size_t> depth(n, 0);
  std::vector<std::pair<size_t, Transform*>> stack;
  for (int r : roots) {
    // Listed roots have no parent, as checked above, so an object can already exist here only if
    // the same root came earlier in the list.
    if (objects[size_t(r)]) return Fail(NodeName(doc, size_t(r)) + " is listed twice as a scene root");
    std::fill(depth.begin(), depth.end(), 0);
    stack.assign(1, {size_t(r), nullptr});
    while (!stack.empty()) {
      auto [index, parent] = stack.back();
      stack.pop_back();
      const auto& node = doc.nodes[index];
      // Roots have depth 0, so a chain of 257 nodes passes, its last one at depth 256, and the
      // 258th is refused.
      if (depth[index] > kMaxDepth)
        return Fail(NodeName(doc, index) + ": the node tree is deeper than " + std::to_string(kMaxDepth));
      GameObject& go = prefab.scene().CreateGameObject(node.name, parent);
      GltfPose pose = GltfImport::NodePose(node);
      go.transform().setLocalPosition(pose.position);
      go.transform().setLocalRotation(pose.rotation);
      go.transform().setLocalScale(pose.scale);
      // Stored by node index, because skins, renderers and component references all name nodes
      // that way.
      objects[index] = &go;
      // Pushed in reverse since the stack hands back the last one first: for children [3, 5], 5 is
      // pushed, then 3, and 3 with its whole subtree is made before 5.
      for (auto c = node.children.rbegin(); c != node.children.rend(); ++c) {
        depth[size_t(*c)] = depth[index] + 1;
        stack.emplace_back(size_t(*c), &go.transform());
      }
    }
  }
  if (roots.size() == 1) {
    prefab.setRoot(objects[size_t(roots[0])]);
  } else {
    // The wrapper matches no node of the file, so it has no entry in `objects` and component
    // fields can't refer to it by index.
    GameObject& wrapper = prefab.scene().CreateGameObject(prefab.name);
    for (int r : roots) objects[size_t(r)]->transform().SetParent(&wrapper.transform(), false);
    prefab.setRoot(&wrapper);
  }
  return {};
}

// Finishes a parsed source into a prefab. It keeps references to the source, prefab and options,
// which must outlive it, and moves results out of the source, so a source can be built only once.
// The document must have been read successfully before one is constructed.
class Builder {
 public:
  Builder(TemplateSource& source, Prefab& prefab, const TemplateReader::Options& options)
      : doc_(*source.document), source_(source), prefab_(prefab), options_(options) {}

  bool Run() {
    // The order matters: materials look up textures, renderers need the materials and the node
    // table, and listed components may take over renderers that already exist. The first stage to
    // return false ends the run with its error kept.
    return Textures() && Materials() && Nodes() && Renderers() && ExtraComponents() && Root();
  }
  // Why Run stopped.
  const std::string& error() const { return error_; }

  // ---- references, for the JSON record reader
  class Resolver : public json::RefResolver {
   public:
    explicit Resolver(const Builder& b) : b_(b) {}
    // Takes either a bare index, such as 7, or an object with that single key, {"node": 7}. Any
    // other shape is an error.
    Result<Object*> ResolveObject(const Json& value) const override {
      long long index = -1;
      if (value.is_number_integer()) index = value.get<long long>();
      else if (value.is_object() && value.size() == 1 && value.contains("node") && value["node"].is_number_integer())
        index = value["node"].get<long long>();
      else
        return engine::Fail("expected a node index");
      if (index < 0 || size_t(index) >= b_.objects_.size())
        return engine::Fail("node " + std::to_string(index) + " out of range (" + std::to_string(b_.objects_.size()) +
                            " nodes)");
      GameObject* go = b_.objects_[size_t(index)];
      // The index is valid in the file, but the scene does not reach that node, so there is no
      // object to point to.
      if (!go) return engine::Fail("node " + std::to_string(index) + " is not part of the scene");
      return static_cast<Object*>(go);
    }
    Result<std::shared_ptr<Asset>> ResolveAsset(const Json& value) const override {
      // Called while component fields are read, when the prefab already holds its textures,
      // materials and meshes.
      return AssetReference::Resolve(value, &b_.prefab_, b_.options_.lookup);
    }

   private:
    const Builder& b_;
  };

 private:
  // Returns false so that a stage can record its error and stop in one statement. It hides the
  // engine's own Fail inside this class, which is why Resolver writes engine::Fail.
  bool Fail(const std::string& message) {
    error_ = message;
    return false;
  }
  std::string NodeName(size_t i) const { return engine::NodeName(doc_, i); }

  // Decoded by Parse; the first fault stops the build here, as it stops a whole read.
  bool Textures() {
    // Logged before the fault is checked, so warnings about earlier textures appear even when a
    // later one stops the build.
    for (const std::string& warning : source_.warnings) Debug::LogWarning(warning);
    if (!source_.texturesRead) return Fail(source_.texturesRead.error());
    prefab_.textures = std::move(source_.textures);
    return true;
  }

  // Finds a texture by name ("skin_tex", the first of that name) or by index in the file (2). Null
  // means there is no match, and the caller turns that into an error.
  std::shared_ptr<Texture2D> TextureByName(const Json& v) const {
    if (v.is_string()) return prefab_.FindTexture(v.get<std::string>());
    if (v.is_number_integer() && v.get<long long>() >= 0 && size_t(v.get<long long>()) < prefab_.textures.size())
      return prefab_.textures[size_t(v.get<long long>())];
    return nullptr;
  }

  // Reads exactly n numbers into n consecutive floats; a longer or shorter array is refused. On
  // failure `out` may be partly written, so callers must drop it.
  static bool Numbers(const Json& v, size_t n, float* out) {
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (!json::ToFloat(v[i], out[i])) return false;
    }
    return true;
  }

  // Each entry of an object-valued key, checked to be an object. Paths are functions that give
  // the text for an error, made only when one is reported: `fn(key, value, path)`.
  template <class Path, class Fn>
  bool EachOf(const Json& extras, const char* key, const Path& path, Fn&& fn) {
    auto it = extras.find(key);
    // A missing key is fine and leaves the material as it is.
    if (it == extras.end()) return true;
    if (!it->is_object()) return Fail(path() + "." + key + ": expected an object");
    for (auto e = it->begin(); e != it->end(); ++e) {
      auto entryPath = [&] { return path() + "." + key + "." + e.key(); };
      // The callback has already recorded its error through Fail, so only the stop is passed on.
      if (!fn(e.key(), *e, entryPath)) return false;
    }
    return true;
  }

  // Fills a material from extras in this engine's own format. The shader key must be present,
  // since its lookup is used without a test; Materials checks that before calling.
  template <class Path>
  bool MaterialFromExtras(const Json& x, Material& m, const Path& path) {
    auto shaderName = x.find(F::Shader);
    if (!shaderName->is_string()) return Fail(path() + ".shader: expected a text");
    // A shader name always resolves (to a stand-in when the scene lacks it).
    auto shader = AssetReference::Resolve(Json{{"shader", *shaderName}}, nullptr, nullptr);
    m.setShader(std::static_pointer_cast<Shader>(shader.value_or(nullptr)));
    if (auto q = x.find(F::RenderQueue); q != x.end()) {
      if (!q->is_number_integer()) return Fail(path() + ".renderQueue: expected an integer");
      // Clamped while still 64 bits wide, so a huge number can't wrap when it is narrowed to int:
      // 6000 becomes 5000 and -7 becomes -1.
      m.setRenderQueue(int(std::clamp<long long>(q->get<long long>(), -1, 5000)));
    }
    // The groups are chained with &&, so the first bad entry ends the chain and its error is the
    // one reported. In each callback the comma expression sets the value and then yields true.
    bool ok = EachOf(x, F::Floats, path,
                     [&](const std::string& k, const Json& v, const auto& p) {
                       float f;
                       return json::ToFloat(v, f) ? (m.SetFloat(k, f), true) : Fail(p() + ": expected a number");
                     }) &&
              EachOf(x, F::Colors, path,
                     [&](const std::string& k, const Json& v, const auto& p) {
                       Color c;
                       // The four numbers are written through the address of the first member, so
                       // r, g, b and a must lie one after another.
                       return Numbers(v, 4, &c.r) ? (m.SetColor(k, c), true) : Fail(p() + ": expected [r, g, b, a]");
                     }) &&
              EachOf(x, F::Vectors, path,
                     [&](const std::string& k, const Json& v, const auto& p) {
                       glm::vec4 c;
                       return Numbers(v, 4, &c.x) ? (m.SetVector(k, c), true) : Fail(p() + ": expected [x, y, z, w]");
                     }) &&
              EachOf(x, F::Textures, path,
                     [&](const std::string& k, const Json& v, const auto& p) {
                       // A null sets the slot to no texture on purpose, while a name or index that
                       // matches nothing is an error.
                       if (v.is_null()) return m.SetTexture(k, nullptr), true;
                       auto t = TextureByName(v);
                       return t ? (m.SetTexture(k, t), true) : Fail(p() + ": no texture " + v.dump() + " in this file");
                     }) &&
              EachOf(x, F::TextureTransforms, path,
                     [&](const std::string& k, const Json& v, const auto& p) {
                       float st[4];
                       if (!Numbers(v, 4, st)) return Fail(p() + ": expected [scaleX, scaleY, offsetX, offsetY]");
                       // The four numbers are split in pairs: [2, 2, 0.5, 0] gives scale (2, 2)
                       // and offset (0.5, 0).
                       m.SetTextureScale(k, {st[0], st[1]});
                       m.SetTextureOffset(k, {st[2], st[3]});
                       return true;
                     }) &&
              EachOf(x, F::Tags, path, [&](const std::string& k, const Json& v, const auto& p) {
                return v.is_string() ? (m.SetOverrideTag(k, v.get_ref<const std::string&>()), true)
                                     : Fail(p() + ": expected a text");
              });
    if (!ok) return false;
    if (auto kw = x.find(F::Keywords); kw != x.end()) {
      if (!kw->is_array()) return Fail(path() + ".keywords: expected an array of texts");
      for (const auto& k : *kw) {
        if (!k.is_string()) return Fail(path() + ".keywords: expected an array of texts");
        m.EnableKeyword(k.get_ref<const std::string&>());
      }
    }
    return true;
  }

  // A material written by a standard glTF tool: metallic-roughness base colour on "Standard".
  void MaterialFromPbr(const GltfDocument::Material& g, Material& m) {
    const auto& f = g.baseColorFactor;
    m.SetColor("_Color", {float(f[0]), float(f[1]), float(f[2]), float(f[3])});
    // Textures has already succeeded, so the list is complete and the document's index can be used
    // directly.
    if (g.baseColorTexture.index >= 0) m.SetTexture("_MainTex", prefab_.textures[size_t(g.baseColorTexture.index)]);
    // The alpha mode picks tag, keyword and render queue together: BLEND goes to queue 3000, MASK
    // to 2450 with its cutoff. Any other mode leaves all of them untouched.
    if (g.alphaMode == "BLEND") {
      m.SetOverrideTag("RenderType", "Transparent");
      m.SetFloat("_SrcBlend", 5);
      m.SetFloat("_DstBlend", 10);
      m.SetFloat("_ZWrite", 0);
      m.EnableKeyword("_ALPHABLEND_ON");
      m.setRenderQueue(3000);
    } else if (g.alphaMode == "MASK") {
      m.SetOverrideTag("RenderType", "TransparentCutout");
      m.SetFloat("_Cutoff", float(g.alphaCutoff));
      m.EnableKeyword("_ALPHATEST_ON");
      m.setRenderQueue(2450);
    }
    if (g.doubleSided) m.SetFloat("_Cull", 0);
  }

  bool Materials() {
    for (size_t i = 0; i < doc_.materials.size(); ++i) {
      const auto& g = doc_.materials[i];
      auto path = [&] { return "materials[" + std::to_string(i) + "] " + Quoted(g.name); };
      auto m = std::make_shared<Material>();
      m->name = !g.name.empty() ? g.name : "material_" + std::to_string(i);
      // The shader key decides which description counts. With it, only the extras are used and the
      // glTF colour, texture and alpha settings are ignored; without it, any other material extras
      // are ignored.
      if (g.extras.is_object() && g.extras.contains(F::Shader)) {
        if (!MaterialFromExtras(g.extras, *m, path)) return false;
      } else {
        MaterialFromPbr(g, *m);
      }
      // One material is added for each in the document, in order, so Renderers can use a
      // primitive's material index directly.
      prefab_.materials.push_back(std::move(m));
    }
    return true;
  }

  // Made by Parse (BuildTree); its fault is reported here, after those of textures and materials.
  bool Nodes() {
    if (!source_.tree) return Fail(source_.tree.error());
    // Indexed by node, with null for nodes outside the scene; later stages test for that.
    objects_ = std::move(source_.objects);
    return true;
  }

  // The mesh of node `node`'s (mesh, skin) pair.
  std::shared_ptr<Mesh> MeshFor(int meshIndex, int skinIndex, size_t node) {
    // Nodes that share both mesh and skin share one Mesh. Null is returned only after Fail has
    // recorded why.
    auto key = std::make_pair(meshIndex, skinIndex);
    if (auto it = meshes_.find(key); it != meshes_.end()) return it->second;
    auto read = source_.meshes.find(key);
    // A pair that Parse did not leave in the source is read here, on the calling thread.
    if (read == source_.meshes.end()) read = source_.meshes.emplace(key, ReadMesh(doc_, meshIndex, skinIndex)).first;
    if (!read->second) {
      Fail(NodeName(node) + ": " + read->second.error());
      return nullptr;
    }
    // This empties the source's entry, so later nodes with the same pair must be answered from
    // meshes_, which is searched first.
    std::shared_ptr<Mesh> mesh = std::move(*read->second);
    prefab_.meshes.push_back(mesh);
    meshes_[key] = mesh;
    return mesh;
  }

  // Tells whether the node's extras list a component of this type. Malformed lists and entries
  // simply count as no match, because ExtraComponents reports them later with their exact place.
  static bool ListsComponent(const GltfDocument::Node& node, const char* typeName) {
    if (!node.extras.is_object()) return false;
    auto list = node.extras.find(F::Components);
    if (list == node.extras.end() || !list->is_array()) return false;
    for (const auto& c : *list) {
      if (!c.is_object()) continue;
      auto type = c.find(F::Type);
      if (type != c.end() && type->is_string() && type->get_ref<const std::string&>() == typeName) return true;
    }
    return false;
  }

  bool Renderers() {
    for (size_t i = 0; i < doc_.nodes.size(); ++i) {
      const auto& node = doc_.nodes[i];
      GameObject* go = objects_[i];
      // Nodes outside the scene are passed over, so a fault in a mesh that only they use never
      // stops the build.
      if (!go || node.mesh < 0) continue;
      auto mesh = MeshFor(node.mesh, node.skin, i);
      if (!mesh) return false;
      std::vector<std::shared_ptr<Material>> materials;
      // Each primitive gives one entry, in file order, even when several use the same material.
      for (const auto& prim : doc_.meshes[size_t(node.mesh)].primitives) {
        if (prim.material >= 0) {
          materials.push_back(prefab_.materials[size_t(prim.material)]);
        } else {
          // Made at the first primitive without a material and shared by all later ones. It goes
          // after the document's own materials, at index 3 when the file has three, so their
          // indexes still hold.
          if (!defaultMaterial_) {
            defaultMaterial_ = std::make_shared<Material>();
            defaultMaterial_->name = "default";
            prefab_.materials.push_back(defaultMaterial_);
          }
          materials.push_back(defaultMaterial_);
        }
      }
      // A skin or blend shapes call for the skinned renderer. So does a node that lists one in its
      // extras: ExtraComponents then finds it here, mesh included, and fills in its fields.
      if (node.skin >= 0 || !mesh->blendShapes.empty() || ListsComponent(node, "SkinnedMeshRenderer")) {
        auto& r = go->AddComponent<SkinnedMeshRenderer>();
        r.sharedMesh = mesh;
        r.sharedMaterials = std::move(materials);
        // One weight for each blend shape, all starting at 0.
        r.blendShapeWeights.assign(mesh->blendShapes.size(), 0.0f);
        if (node.skin >= 0) {
          const auto& skin = doc_.skins[size_t(node.skin)];
          r.bones.reserve(skin.joints.size());
          // The bones keep the skin's joint order, because the mesh's bone weights refer to joints
          // by their position in that list. A joint outside the scene is therefore an error:
          // leaving it out would shift the ones after it.
          for (int j : skin.joints) {
            if (!objects_[size_t(j)])
              return Fail(NodeName(i) + ": joint node " + std::to_string(j) + " is not part of the scene");
            r.bones.emplace_back(&objects_[size_t(j)]->transform());
          }
          // Without a named skeleton the first joint serves: joints [4, 5] give node 4. A root
          // node outside the scene isn't an error, and the root bone is then left unset.
          int rootNode = skin.skeleton >= 0 ? skin.skeleton : skin.joints[0];
          if (objects_[size_t(rootNode)]) r.rootBone = Ref<Transform>(&objects_[size_t(rootNode)]->transform());
        }
      } else {
        go->AddComponent<MeshFilter>().sharedMesh = mesh;
        go->AddComponent<MeshRenderer>().sharedMaterials = std::move(materials);
      }
    }
    return true;
  }

  bool ExtraComponents() {
    // First every component exists, so that fields may refer to components on any node.
    struct Pending {
      size_t node;
      Component* component;
      const TypeInfo* type;
      // Points into the document's JSON, which must stay in place until the fields are read in the
      // second loop; null when the entry lists no fields.
      const Json* fields;
    };
    std::vector<Pending> pending;
    for (size_t i = 0; i < doc_.nodes.size(); ++i) {
      GameObject* go = objects_[i];
      const Json& extras = doc_.nodes[i].extras;
      if (!go || !extras.is_object()) continue;
      // Error texts are made only when one is reported.
      auto path = [&] { return NodeName(i); };
      if (auto a = extras.find(F::Active); a != extras.end()) {
        if (!a->is_boolean()) return Fail(path() + ": \"active\" must be true or false");
        // Only noted here. Root switches these objects off at the end, once all components exist
        // and have their fields.
        if (!a->get<bool>()) inactive_.push_back(go);
      }
      auto list = extras.find(F::Components);
      if (list == extras.end()) continue;
      if (!list->is_array()) return Fail(path() + ": \"components\" must be an array");
      std::vector<Component*> merged;
      for (size_t k = 0; k < list->size(); ++k) {
        const Json& c = (*list)[k];
        auto cpath = [&] { return path() + ", components[" + std::to_string(k) + "]"; };
        if (!c.is_object()) return Fail(cpath() + ": expected an object");
        auto t = c.find(F::Type);
        if (t == c.end() || !t->is_string()) return Fail(cpath() + ": \"type\" must name a component type");
        const std::string& typeName = t->get_ref<const std::string&>();
        // Finds the type by the name in the file, so the types must be registered first, as Build
        // does before it starts.
        const TypeInfo* type = TypeRegistry::Find(typeName);
        if (!type) return Fail(path() + ": unknown component type " + Quoted(typeName));
        // A type can be known by name and still have no way to make an instance.
        if (!type->create) return Fail(path() + ": component type " + Quoted(typeName) + " cannot be created");
        // A renderer the node already has (from its mesh) takes the listed fields.
        Component* component = nullptr;
        for (const auto& existing : go->components())
          if (existing->reflectedType() == type &&
              std::find(merged.begin(), merged.end(), existing.get()) == merged.end()) {
            component = existing.get();
            break;
          }
        if (component) merged.push_back(component);
        else component = &go->AddComponent(type->create());
        if (auto e = c.find(F::Enabled); e != c.end()) {
          if (!e->is_boolean()) return Fail(cpath() + ": \"enabled\" must be true or false");
          // Only behaviours have an enabled state, so the key is an error on any other component,
          // even when its value is true.
          auto* behaviour = dynamic_cast<Behaviour*>(component);
          if (!behaviour) return Fail(path() + ", component " + typeName + ": \"enabled\" is only for behaviours");
          behaviour->setEnabled(e->get<bool>());
        }
        const Json* fields = nullptr;
        if (auto f = c.find(F::Fields); f != c.end()) {
          if (!f->is_object()) return Fail(path() + ", component " + typeName + ": \"fields\" must be an object");
          fields = &*f;
        }
        pending.push_back({i, component, type, fields});
      }
    }
    Resolver resolver(*this);
    // Every component now exists, so a field may refer to a node that comes later in the file.
    // Entries without fields keep the values they were created with.
    for (const auto& p : pending) {
      if (!p.fields) continue;
      if (auto read = json::Read(*p.type, p.component, *p.fields, &resolver); !read)
        return Fail(NodeName(p.node) + ", component " + p.type->name + ": " + read.error());
    }
    return true;
  }

  bool Root() {
    // SetActive is called only for objects marked inactive; the rest are left as they were
    // created.
    for (GameObject* go : inactive_) go->SetActive(false);
    return true;
  }

  const GltfDocument& doc_;
  // Emptied bit by bit as the stages move its results out.
  TemplateSource& source_;
  Prefab& prefab_;
  const TemplateReader::Options& options_;
  std::string error_;
  // By node index; the objects themselves belong to the prefab's scene.
  std::vector<GameObject*> objects_;
  std::vector<GameObject*> inactive_;
  // Meshes already handed out, by (mesh, skin) index pair, with skin below 0 for none.
  std::map<std::pair<int, int>, std::shared_ptr<Mesh>> meshes_;
  // Null until a primitive without a material is met.
  std::shared_ptr<Material> defaultMaterial_;
};

}  // namespace

GlbReader::Options TemplateReader::Limits() {
  GlbReader::Options limits;
  // A negative setting is raised to 0 before the cast; otherwise -1 would become
  // 18446744073709551615 and lift the limit altogether.
  limits.maxJsonBytes = uint64_t(std::max<int64_t>(Settings::Current().maxJsonBytes, 0));
  limits.maxJsonDepth = Settings::Current().maxJsonDepth;
  return limits;
}

// The result is never null: faults are kept inside the source, and Build reports them.
std::shared_ptr<TemplateSource> TemplateReader::Parse(std::span<const uint8_t> glb, std::string name,
                                                      const GlbReader::Options& limits, int maxTextureSize,
                                                      int64_t maxImageBytes, TaskPool* workers) {
  auto source = std::make_shared<TemplateSource>();
  source->name = std::move(name);
  source->document = GlbReader::Read(glb, limits);
  // Without a document there is nothing more to read, and Build returns this error first.
  if (!source->document) return source;
  const GltfDocument& doc = *source->document;
  // The nodes' (mesh, skin) pairs, each once, in the order the nodes first use them.
  std::vector<std::pair<int, int>> pairs;
  // The set only spots repeats, while the vector keeps the order of first use: (2, -1), (0, 1),
  // (2, -1) gives (2, -1), (0, 1).
  std::set<std::pair<int, int>> seen;
  for (const auto& node : doc.nodes)
    if (node.mesh >= 0 && seen.emplace(node.mesh, node.skin).second) pairs.emplace_back(node.mesh, node.skin);
  // The tree, the meshes and the textures share nothing: each is a part of its own, read beside the
  // others on the workers when there are any, and taken into the source below in the order a read
  // on one thread meets them.
  auto prefab = std::make_shared<Prefab>();
  // Named before the tree is made, because a file with several roots names its wrapper object
  // after the prefab.
  prefab->name = source->name;
  std::vector<GameObject*> objects;
  Result<void> tree = Fail("not read");
  // The result lists get their full size before any part runs, so parts write to separate elements
  // and nothing is moved under them.
  std::vector<TemplateSource::MeshRead> meshes(pairs.size(), Fail("not read"));
  std::vector<TextureRead> textures(doc.textures.size());
  // A limit below 1 means none was given, and 4096 is used. The image byte limit falls back to the
  // settings in the same way.
  const int textureLimit = maxTextureSize < 1 ? 4096 : maxTextureSize;
  const int64_t imageBytes = maxImageBytes > 0 ? maxImageBytes : Settings::Current().maxImageBytes;
  // Part 0 is the tree, then come the meshes, then the textures. With 2 pairs and 3 textures there
  // are 6 parts: 1 and 2 are meshes, 3 to 5 textures, and part 4 is texture 4 - 1 - 2 = 1.
  EachPart(workers, 1 + pairs.size() + textures.size(), [&](size_t part) {
    if (part == 0)
      tree = BuildTree(doc, *prefab, objects);
    else if (part <= pairs.size())
      meshes[part - 1] = ReadMesh(doc, pairs[part - 1].first, pairs[part - 1].second);
    else
      textures[part - 1 - pairs.size()] = ReadTexture(doc, part - 1 - pairs.size(), textureLimit, imageBytes);
  });
  KeepTextures(textures, *source);
  if (!source->texturesRead) return source;  // the build stops there
  for (size_t i = 0; i < pairs.size(); ++i) source->meshes.emplace(pairs[i], std::move(meshes[i]));
  source->prefab = std::move(prefab);
  // These pointers lead into the prefab's scene, so they are valid only as long as that prefab
  // lives.
  source->objects = std::move(objects);
  source->tree = std::move(tree);
  return source;
}

Result<std::shared_ptr<Prefab>> TemplateReader::Build(TemplateSource& source, const Options& options) {
  // Component types are looked up by name during the build, so they must be registered before the
  // Builder runs.
  ContentTypes::RegisterEngineTypes();
  if (!source.document) return Fail(source.name + ": " + source.document.error());
  std::shared_ptr<Prefab> prefab = std::move(source.prefab);
  if (!prefab) {  // a source whose textures stopped the read: the build stops before its tree
    prefab = std::make_shared<Prefab>();
    prefab->name = source.name;
  }
  Builder builder(source, *prefab, options);
  // On failure the half-built prefab is released with everything in it; callers get a whole
  // template or an error that starts with its name.
  if (!builder.Run()) return Fail(source.name + ": " + builder.error());
  return prefab;
}

Result<std::shared_ptr<Prefab>> TemplateReader::Read(std::span<const uint8_t> glb, std::string name,
                                                     const Options& options) {
  // Parse faults need no test here, since Build checks the source before using it.
  auto source = Parse(glb, std::move(name), Limits(), options.maxTextureSize, options.maxImageBytes);
  return Build(*source, options);
}

}  // namespace engine
