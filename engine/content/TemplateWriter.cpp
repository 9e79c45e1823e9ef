/*
 * Turns a tree of game objects into a glTF document, or into GLB bytes, that TemplateReader can
 * read back. Document makes one Writer per call, runs it over the root and returns either the
 * builder's document or the first error recorded. Run numbers the objects before it writes them,
 * so fields and skins can name nodes by index in any order. Meshes, materials and textures enter
 * the document when something first refers to them and are found again by address in the Writer's
 * maps. The JSON record writer calls back into the same Writer for references, so those can add to
 * the document too.
 */
#include "engine/content/TemplateWriter.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "engine/content/AssetReference.h"
#include "engine/content/TemplateFormat.h"
#include "engine/gltf/GlbWriter.h"
#include "engine/gltf/GltfBuilder.h"
#include "engine/json/JsonRecord.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

using Json = nlohmann::json;
using F = TemplateFormat;

Json Array4(float a, float b, float c, float d) { return Json::array({a, b, c, d}); }

// Holds the state of one write: Run is called once, then Finish. Nothing clears the builder, node
// indexes or maps between runs. The maps key by address, so the tree and its assets must stay
// alive and unchanged while Run works, and two assets with equal content but separate objects are
// written separately.
class Writer : public json::RefWriter {
 public:
  explicit Writer(bool components) : components_(components) {}
  // Why Run failed: the first fault found.
  const std::string& error() const { return error_; }

  // Works in three passes: number the objects, add their nodes, then fill each node in. The
  // builder has to hand out node indexes in the order of the AddNode calls, because the numbering
  // is done here and the index AddNode returns is ignored.
  bool Run(const GameObject& root) {
    // Node indexes first, so that references can be written in any order.
    std::vector<std::pair<const GameObject*, int>> order;  // object, parent node
    std::vector<std::pair<const GameObject*, int>> stack{{&root, -1}};
    while (!stack.empty()) {
      auto [go, parent] = stack.back();
      stack.pop_back();
      int index = int(order.size());
      order.emplace_back(go, parent);
      nodeOf_[go] = index;
      // A component shares the index of its object, so a field that points to a component is
      // written as the same number as one that points to the object itself.
      for (const auto& c : go->components()) nodeOf_[c.get()] = index;
      const auto& children = go->transform().children();
      // Children go on the stack last to first so that the first is popped first, which gives
      // pre-order. A root with children A and B, where A has a child C, is numbered root 0, A 1, C
      // 2, B 3.
      for (auto c = children.rbegin(); c != children.rend(); ++c) stack.emplace_back(&(*c)->gameObject(), index);
    }
    // All tree nodes are added before Node runs on the first one, because Node can append
    // placeholder bones, and those would shift the indexes of objects added after them.
    for (const auto& [go, parent] : order) {
      GltfPose pose;
      pose.position = go->transform().localPosition();
      pose.rotation = go->transform().localRotation();
      pose.scale = go->transform().localScale();
      b_.AddNode(go->name(), pose, parent);
    }
    for (const auto& [go, parent] : order)
      if (!Node(*go, nodeOf_[go])) return false;
    // An error recorded by a step that did not itself return false still fails the run.
    return error_.empty();
  }

  GltfDocument Finish() { return b_.Finish(); }

  // ---- json::RefWriter
  Json WriteObject(const Object* target) const override {
    // A null reference is valid and becomes JSON null. The error case below returns null as well,
    // so only error_ tells the two apart.
    if (!target) return nullptr;
    auto it = nodeOf_.find(target);
    if (it == nodeOf_.end()) {
      Error(context_ + ": a field refers to an object outside the template");
      return nullptr;
    }
    return it->second;
  }
  // The interface is const, yet a mesh, material or texture first met here must be added to the
  // document, hence the const_cast. These three are written by the unique name they get in the
  // file, other assets by their own name.
  Json WriteAsset(const Asset* asset) const override {
    if (!asset) return nullptr;
    auto* self = const_cast<Writer*>(this);
    std::string key = AssetReference::KeyOf(*asset);
    if (key == "mesh") {
      // An empty material list makes this a different glTF mesh from the one a renderer with
      // materials gets, but both carry the same name, so the name written here fits either.
      int index = self->MeshIndex(*static_cast<const Mesh*>(asset), {}, nullptr);
      return index < 0 ? Json() : Json{{key, meshNames_.at(index)}};
    }
    if (key == "material") {
      int index = self->MaterialIndex(static_cast<const Material*>(asset));
      return index < 0 ? Json() : Json{{key, self->b_.document().materials[size_t(index)].name}};
    }
    if (key == "texture") {
      int index = self->TextureIndex(static_cast<const Texture2D*>(asset));
      return index < 0 ? Json() : Json{{key, self->b_.document().textures[size_t(index)].name}};
    }
    if (key.empty() || asset->name.empty()) {
      Error(context_ + ": a field refers to " + std::string(asset->kind()) + " asset that cannot be named");
      return nullptr;
    }
    return Json{{key, asset->name}};
  }

 private:
  // Keeps the first message only, since later faults may just follow from it. Const, because the
  // reference writers call it.
  void Error(const std::string& message) const {
    if (error_.empty()) error_ = message;
  }

  // Returns a name not yet in `used` and reserves it. With "body" taken the result is "body_1",
  // then "body_2"; an empty name with fallback "texture" and index 3 starts as "texture_3".
  static std::string Unique(std::set<std::string>& used, std::string name, const char* fallback, size_t index) {
    if (name.empty()) name = std::string(fallback) + "_" + std::to_string(index);
    std::string candidate = name;
    for (int n = 1; used.count(candidate); ++n) candidate = name + "_" + std::to_string(n);
    used.insert(candidate);
    return candidate;
  }

  // Adds the texture with its image and sampler on first use and returns its index. -1 means a
  // null texture, or one that could not be encoded, in which case the error is recorded.
  int TextureIndex(const Texture2D* texture) {
    if (!texture) return -1;
    if (auto it = textures_.find(texture); it != textures_.end()) return it->second;
    std::vector<uint8_t> png;
    if (auto encoded = EncodePng(texture->image, png); !encoded) {
      Error(context_ + ": texture \"" + texture->name + "\": " + encoded.error());
      return -1;
    }
    std::string name = Unique(textureNames_, texture->name, "texture", textures_.size());
    GltfDocument::Sampler sampler;
    sampler.magFilter = texture->filter == TextureFilter::Point ? 9728 : 9729;
    // Mipmaps change the minifying filter only: a point texture uses 9728 for both filters without
    // mipmaps, but 9984 for minFilter with them.
    sampler.minFilter = texture->filter == TextureFilter::Point ? (texture->mipmaps ? 9984 : 9728)
                                                                : (texture->mipmaps ? 9987 : 9729);
    if (texture->wrap == TextureWrap::Clamp) sampler.wrapS = sampler.wrapT = 33071;
    // wrapT is left out of the key because it is only ever set together with wrapS, to the same
    // value.
    auto key = std::make_tuple(sampler.magFilter, sampler.minFilter, sampler.wrapS);
    int samplerIndex;
    if (auto it = samplers_.find(key); it != samplers_.end()) samplerIndex = it->second;
    else samplerIndex = samplers_[key] = b_.AddSampler(sampler);
    int image = b_.AddImage(name, png);
    int index = b_.AddTexture(image, samplerIndex, name);
    textures_[texture] = index;
    return index;
  }

  // Writes the material twice over: in full in the extras, which the reader uses, and roughly in
  // the glTF fields for other tools. Returns -1 for null, or after recording an error.
  int MaterialIndex(const Material* material) {
    if (!material) return -1;
    if (auto it = materials_.find(material); it != materials_.end()) return it->second;
    GltfDocument::Material g;
    g.name = Unique(materialNames_, material->name, "material", materials_.size());
    Json x = Json::object();
    x[F::Shader] = material->shader() ? material->shader()->name : "Standard";
    // A negative queue means none was set on the material, so the key is left out.
    if (material->explicitRenderQueue() >= 0) x[F::RenderQueue] = material->explicitRenderQueue();
    if (!material->floats().empty()) {
      Json o = Json::object();
      for (const auto& [k, v] : material->floats()) o[k] = v;
      x[F::Floats] = o;
    }
    if (!material->colors().empty()) {
      Json o = Json::object();
      for (const auto& [k, c] : material->colors()) o[k] = Array4(c.r, c.g, c.b, c.a);
      x[F::Colors] = o;
    }
    if (!material->vectors().empty()) {
      Json o = Json::object();
      for (const auto& [k, v] : material->vectors()) o[k] = Array4(v.x, v.y, v.z, v.w);
      x[F::Vectors] = o;
    }
    if (!material->textures().empty()) {
      Json o = Json::object();
      for (const auto& [k, t] : material->textures()) {
        // An empty texture property is kept as null rather than dropped, so the property name
        // survives.
        if (!t) {
          o[k] = nullptr;
          continue;
        }
        auto* t2 = dynamic_cast<const Texture2D*>(t.get());
        if (!t2) {
          Error(context_ + ": material \"" + material->name + "\": texture " + k + " is not a Texture2D");
          return -1;
        }
        int index = TextureIndex(t2);
        if (index < 0) return -1;
        o[k] = b_.document().textures[size_t(index)].name;
      }
      x[F::Textures] = o;
    }
    if (!material->textureTransforms().empty()) {
      Json o = Json::object();
      for (const auto& [k, st] : material->textureTransforms()) o[k] = Array4(st.x, st.y, st.z, st.w);
      x[F::TextureTransforms] = o;
    }
    if (!material->keywords().empty()) {
      // Sorted on a copy, so that the order in which keywords were enabled does not change the
      // output.
      std::vector<std::string> keywords = material->keywords();
      std::sort(keywords.begin(), keywords.end());
      x[F::Keywords] = keywords;
    }
    if (!material->tags().empty()) {
      Json o = Json::object();
      for (const auto& [k, v] : material->tags()) o[k] = v;
      x[F::Tags] = o;
    }
    g.extras = x;
    // For standard glTF tools: base colour, main texture and alpha mode.
    if (auto it = material->colors().find("_Color"); it != material->colors().end()) {
      const Color& c = it->second;
      g.baseColorFactor = {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                           std::clamp(c.a, 0.0f, 1.0f)};
    }
    // at() finds an entry here because the loop above has already passed each non-null texture of
    // this material through TextureIndex, and returned early if one failed or was no Texture2D.
    if (auto it = material->textures().find("_MainTex"); it != material->textures().end() && it->second)
      g.baseColorTexture.index = textures_.at(dynamic_cast<const Texture2D*>(it->second.get()));
    // glTF takes a missing metallicFactor as 1, which would make every material look like metal in
    // other tools.
    g.metallicFactor = 0;
    std::string renderType = material->GetTag("RenderType");
    if (renderType == "Transparent") g.alphaMode = "BLEND";
    if (renderType == "TransparentCutout") {
      g.alphaMode = "MASK";
      g.alphaCutoff = std::clamp(material->GetFloat("_Cutoff"), 0.0f, 1.0f);
    }
    int index = b_.AddMaterial(std::move(g));
    materials_[material] = index;
    return index;
  }

  // The glTF mesh for a mesh drawn with `materials` (one glTF mesh per distinct pair).
  int MeshIndex(const Mesh& mesh, const std::vector<std::shared_ptr<Material>>& materials, bool* skinned) {
    // Materials are part of the key because glTF keeps the material in the primitive: one mesh
    // drawn with two sets of materials needs two glTF meshes.
    std::vector<const Material*> key{};
    for (const auto& m : materials) key.push_back(m.get());
    auto mapKey = std::make_pair(&mesh, key);
    if (auto it = meshes_.find(mapKey); it != meshes_.end()) return it->second;
    if (auto valid = mesh.Validate(); !valid) {
      Error(context_ + ": mesh \"" + mesh.name + "\": " + valid.error());
      return -1;
    }
    GltfMeshData data;
    // Each further glTF mesh made from the same mesh reuses its first name, so a reference by name
    // does not depend on the materials.
    data.name = meshNameOf_.count(&mesh) ? meshNameOf_[&mesh] : Unique(meshNameSet_, mesh.name, "mesh", meshNameOf_.size());
    meshNameOf_[&mesh] = data.name;
    data.positions = mesh.positions;
    data.normals = mesh.normals;
    data.uv0 = mesh.uvs;
    for (size_t i = 0; i < mesh.subMeshes.size(); ++i) {
      GltfMeshData::SubMesh sub;
      sub.indices = mesh.subMeshes[i];
      if (!materials.empty()) {
        // When there are fewer materials than sub-meshes, the last one serves the rest: with 2
        // materials, sub-meshes 0, 1 and 2 get materials 0, 1 and 1.
        const auto& m = materials[std::min(i, materials.size() - 1)];
        sub.material = MaterialIndex(m.get());
        // A null material also yields -1, which leaves the primitive without a material and is no
        // fault; -1 for a real material is.
        if (m && sub.material < 0) return -1;
      }
      data.subMeshes.push_back(std::move(sub));
    }
    // Weights are scaled to sum to 1: 2, 1, 1, 0 has the sum 4 and becomes 0.5, 0.25, 0.25, 0. The
    // test is written as !(sum > 0) so that a NaN sum is refused along with zero.
    for (size_t v = 0; v < mesh.boneWeights.size(); ++v) {
      const BoneWeight& w = mesh.boneWeights[v];
      float sum = w.weight[0] + w.weight[1] + w.weight[2] + w.weight[3];
      if (!(sum > 0)) {
        Error(context_ + ": mesh \"" + mesh.name + "\": vertex " + std::to_string(v) + " has no bone weight");
        return -1;
      }
      glm::uvec4 joints(0);
      glm::vec4 weights(0);
      for (int k = 0; k < 4; ++k) {
        if (w.weight[k] <= 0) continue;  // unused influences point at joint 0 with weight 0
        // Joint numbers here are bone slots of the skin, not node indexes; the skin's joint list
        // maps one to the other. A negative slot is raised to 0, as the target type is unsigned.
        joints[k] = uint32_t(std::max(w.bone[k], 0));
        weights[k] = w.weight[k] / sum;
      }
      data.joints.push_back(joints);
      data.weights.push_back(weights);
    }
    for (const auto& shape : mesh.blendShapes) {
      if (shape.frames.size() != 1) {
        Error(context_ + ": blend shape \"" + shape.name + "\" has " + std::to_string(shape.frames.size()) +
              " frames; a template holds one");
        return -1;
      }
      GltfMeshData::BlendShape s;
      s.name = shape.name;
      s.deltaPositions = shape.frames[0].deltaPositions;
      s.deltaNormals = shape.frames[0].deltaNormals;
      data.blendShapes.push_back(std::move(s));
    }
    if (skinned) *skinned = !data.joints.empty();
    int index = b_.AddMesh(data);
    meshNames_[index] = data.name;
    meshes_[mapKey] = index;
    return index;
  }

  bool Renderer(GameObject& go, int node) {
    auto& n = b_.node(node);
    // A skinned renderer with a mesh takes precedence: the node's mesh then comes from it, and a
    // MeshRenderer on the same object is not looked at.
    if (auto* r = go.GetComponent<SkinnedMeshRenderer>(); r && r->sharedMesh) {
      bool skinned = false;
      n.mesh = MeshIndex(*r->sharedMesh, r->sharedMaterials, &skinned);
      if (n.mesh < 0) return false;
      if (skinned != !r->bones.empty()) {
        Error(context_ + ": mesh \"" + r->sharedMesh->name + "\" has " + (skinned ? "bone weights but no bones" : "bones but no bone weights"));
        return false;
      }
      // A skinned renderer may have neither weights nor bones, for instance when it only plays
      // blend shapes. It gets a mesh but no skin.
      if (!skinned) return true;
      if (r->sharedMesh->bindPoses.size() != r->bones.size()) {
        Error(context_ + ": " + std::to_string(r->sharedMesh->bindPoses.size()) + " bind poses for " +
              std::to_string(r->bones.size()) + " bones");
        return false;
      }
      std::vector<int> joints;
      for (size_t i = 0; i < r->bones.size(); ++i) {
        auto it = r->bones[i] ? nodeOf_.find(r->bones[i].get()) : nodeOf_.end();
        // Only a truly empty slot can get a placeholder, and only when components are left out. A
        // bone that exists but lies outside the tree is an error in both modes.
        if (!r->bones[i] && !components_) {
          joints.push_back(Placeholder(i));
          continue;
        }
        if (it == nodeOf_.end()) {
          Error(context_ + ": bone slot " + std::to_string(i) + " is empty or outside the template");
          return false;
        }
        joints.push_back(it->second);
      }
      int skeleton = -1;
      // The root bone is no common root of the placeholders, so such a skin names none.
      const bool placeholders = std::any_of(r->bones.begin(), r->bones.end(), [](const auto& b) { return !b; });
      // A root bone outside the tree is not an error: the skin just names no skeleton.
      if (r->rootBone && !placeholders)
        if (auto it = nodeOf_.find(r->rootBone.get()); it != nodeOf_.end()) skeleton = it->second;
      // The mesh is in the key because the skin's bind poses come from it; the same joints with
      // another mesh need another skin.
      auto key = std::make_tuple(r->sharedMesh.get(), joints, skeleton);
      if (auto it = skins_.find(key); it != skins_.end()) {
        n.skin = it->second;
      } else {
        n.skin = b_.AddSkin(go.name(), joints, r->sharedMesh->bindPoses, skeleton);
        skins_[key] = n.skin;
      }
      return true;
    }
    if (auto* r = go.GetComponent<MeshRenderer>()) {
      auto* filter = go.GetComponent<MeshFilter>();
      // Without a filter or a mesh the node simply has no glTF mesh, and Node then keeps these
      // components' fields whole.
      if (filter && filter->sharedMesh) {
        if (!filter->sharedMesh->boneWeights.empty()) {
          Error(context_ + ": a mesh renderer's mesh must not have bone weights");
          return false;
        }
        n.mesh = MeshIndex(*filter->sharedMesh, r->sharedMaterials, nullptr);
        if (n.mesh < 0) return false;
      }
    }
    return true;
  }

  // A bone for an empty slot of a skin: "dummy_0007" for slot 7, under a "dummy" node below the
  // root (appended after the tree's nodes, so their indexes stay the tree's pre-order).
  int Placeholder(size_t slot) {
    // Made on first need, so a tree without empty slots gets no extra nodes. Parent 0 is the root,
    // which Run always numbers first.
    if (dummy_ < 0) dummy_ = b_.AddNode("dummy", GltfPose{}, 0);
    char name[32];
    std::snprintf(name, sizeof name, "dummy_%04zu", slot);
    // Placeholders go by slot number, not by skin: slot 7 of two different skins shares one node.
    if (auto it = placeholders_.find(name); it != placeholders_.end()) return it->second;
    return placeholders_[name] = b_.AddNode(name, GltfPose{}, dummy_);
  }

  // Fills in the node added by Run: its mesh and skin first, then the extras. Returns false once
  // an error is recorded.
  bool Node(const GameObject& constGo, int node) {
    GameObject& go = const_cast<GameObject&>(constGo);
    // Starts each error message, including those raised inside the reference writers, so it has to
    // be set before anything else is written for the node.
    context_ = "node " + std::to_string(node) + " \"" + go.name() + "\"";
    if (!Renderer(go, node)) return false;
    Json extras = Json::object();
    if (!go.activeSelf()) extras[F::Active] = false;
    Json components = Json::array();
    if (!components_) {
      if (!extras.empty()) b_.node(node).extras = extras;
      return true;
    }
    bool nativeMesh = b_.node(node).mesh >= 0;
    // Starts at 1, so the object's first component is never listed in the extras.
    for (size_t i = 1; i < go.components().size(); ++i) {
      Component& c = *go.components()[i];
      const TypeInfo* type = c.reflectedType();
      if (!type || !type->create) {
        Error(context_ + ": a component without a reflected type cannot be written");
        return false;
      }
      Json entry = {{F::Type, type->name}};
      if (auto* behaviour = dynamic_cast<Behaviour*>(&c); behaviour && !behaviour->enabled()) entry[F::Enabled] = false;
      // Calls WriteObject and WriteAsset for reference fields. They can only hand back JSON, so a
      // bad reference shows up in error_ and has to be checked right after.
      Json fields = json::Write(*type, &c, this);
      if (!error_.empty()) return false;
      // What the node's glTF mesh, skin and primitive materials already say is left out.
      if (nativeMesh) {
        if (dynamic_cast<SkinnedMeshRenderer*>(&c)) {
          fields.erase("sharedMesh");
          fields.erase("bones");
          fields.erase("sharedMaterials");
        } else if (dynamic_cast<MeshRenderer*>(&c)) {
          fields.erase("sharedMaterials");
        } else if (dynamic_cast<MeshFilter*>(&c)) {
          fields.erase("sharedMesh");
        }
      }
      // A component with no fields left is still listed by its type, or it would be lost on
      // reading.
      if (!fields.empty()) entry[F::Fields] = fields;
      components.push_back(entry);
    }
    if (!components.empty()) extras[F::Components] = components;
    if (!extras.empty()) b_.node(node).extras = extras;
    return true;
  }

  mutable std::string error_;  // written by the const reference writers too
  // False for ToMeshDocument.
  bool components_;
  int dummy_ = -1;
  std::map<std::string, int> placeholders_;
  std::string context_;
  GltfBuilder b_;
  // Holds objects and their components alike, under the index of the object's node.
  std::map<const Object*, int> nodeOf_;
  std::map<const Texture2D*, int> textures_;
  std::map<std::tuple<int, int, int>, int> samplers_;
  std::map<const Material*, int> materials_;
  std::map<std::pair<const Mesh*, std::vector<const Material*>>, int> meshes_;
  std::map<int, std::string> meshNames_;
  std::map<const Mesh*, std::string> meshNameOf_;
  std::map<std::tuple<const Mesh*, std::vector<int>, int>, int> skins_;
  std::set<std::string> textureNames_, materialNames_, meshNameSet_;
};

}  // namespace

namespace {

// On failure the half-built document is dropped with the writer, and the caller gets only the
// message.
Result<GltfDocument> Document(const GameObject& root, bool components) {
  Writer writer(components);
  if (!writer.Run(root)) return Fail(writer.error());
  return writer.Finish();
}

}  // namespace

Result<GltfDocument> TemplateWriter::ToDocument(const GameObject& root) { return Document(root, true); }

Result<GltfDocument> TemplateWriter::ToMeshDocument(const GameObject& root) { return Document(root, false); }

Result<std::vector<uint8_t>> TemplateWriter::Write(const GameObject& root) {
  auto doc = ToDocument(root);
  if (!doc) return Fail(doc.error());
  return GlbWriter::Write(*doc);
}

}  // namespace engine
