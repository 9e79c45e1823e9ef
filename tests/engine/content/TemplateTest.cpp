/*
 * Writes a small model to GLB bytes, reads it back and compares, then damages the model in many
 * ways and checks which fault is reported. Fixture holds the model and supplies a lookup for its
 * one outside data entry. The damage tests take the writer's GltfDocument, change a copy, and pass
 * it through GlbWriter and the reader; one of them does so with and without workers and compares
 * the results. The DataAsset tests need no model, only the registered types and a lookup. Many
 * expected messages hold node numbers, so they depend on the order in which Fixture creates its
 * objects.
 */
#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/content/DataAssetReader.h"
#include "engine/content/TemplateReader.h"
#include "engine/content/TemplateWriter.h"
#include "engine/core/TaskPool.h"
#include "engine/gltf/GlbReader.h"
#include "engine/gltf/GlbWriter.h"
#include "engine/gltf/GltfBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShaderRegistry.h"
#include "tests/engine/content/ContentTestTypes.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// The skinned form adds weights, bind poses and a blend shape to the same four corners. Its single
// sub-mesh of two triangles matches the one material given to each renderer.
std::shared_ptr<Mesh> Quad(bool skinned) {
  auto m = std::make_shared<Mesh>();
  m->name = skinned ? "body" : "plate";
  m->positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 0.5f}};
  m->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m->subMeshes = {{0, 1, 2, 0, 2, 3}};
  if (skinned) {
    m->boneWeights.resize(4);
    // Vertices 0 and 1 follow bone 0, vertices 2 and 3 follow bone 1, each with full weight. The
    // damage cases that remove the second joint rely on this: vertex 2 is then the first to use a
    // joint that is gone.
    for (int v = 0; v < 4; ++v) {
      m->boneWeights[size_t(v)].bone[0] = v < 2 ? 0 : 1;
      m->boneWeights[size_t(v)].weight[0] = 1;
    }
    // The two matrices differ, -1 and -1.5 in y, so mixing up the bones would show in the
    // comparison after reading.
    m->bindPoses = {glm::translate(glm::mat4(1), glm::vec3(0, -1, 0)), glm::translate(glm::mat4(1), glm::vec3(0, -1.5f, 0))};
    BlendShape shape;
    shape.name = "Mouth.a";
    shape.frames.push_back({100, {{0, 0, 0}, {0, 0, 0}, {0, 0.1f, 0}, {0, 0.1f, 0}}, {}});
    m->blendShapes.push_back(shape);
  }
  return m;
}

// A model with a skeleton, a skinned and a plain renderer, textures, materials, an inactive object
// and a component holding every kind of reference.
struct Fixture {
  Scene scene{false};
  // Points at an object created in scene, so it is valid only as long as the fixture's scene is.
  GameObject* root = nullptr;
  std::shared_ptr<DataAsset> palette = std::make_shared<DataAsset>();

  // The order of creation matters: the expected messages number the nodes model 0, root 1, hips 2,
  // spine 3, mesh_body 4, plate 5 and hidden 6. An object added in between would shift the numbers
  // after it.
  Fixture() {
    test::RegisterTestTypes();
    palette->name = "palette.json";
    root = &scene.CreateGameObject("model");
    GameObject& bones = scene.CreateGameObject("root", &root->transform());
    GameObject& hips = scene.CreateGameObject("hips", &bones.transform());
    hips.transform().setLocalPosition({0, 1, 0.1f});
    hips.transform().setLocalEulerAngles({10, 20, 30});
    GameObject& spine = scene.CreateGameObject("spine", &hips.transform());
    spine.transform().setLocalPosition({0, 0.5f, 0});
    spine.transform().setLocalScale({1, 1.5f, 1});

    auto texture = Texture2D::Solid(2, 2, 200, 100, 50, 255);
    texture->name = "skin_tex";
    texture->wrap = TextureWrap::Clamp;
    auto skin = std::make_shared<Material>(ShaderRegistry::Get("Avatar/Skin"));
    skin->name = "skin";
    skin->SetColor("_Color", {1, 0.9f, 0.8f, 1});
    skin->SetColor("_SkinColor", {2, 1, 1, 1});  // out of the 0..1 range: kept in extras
    skin->SetTexture("_MainTex", texture);
    skin->SetTextureOffset("_MainTex", {0.25f, 0});
    skin->SetFloat("_Discard", 0);
    skin->EnableKeyword("_ALPHATEST_ON");
    skin->SetOverrideTag("RenderType", "TransparentCutout");
    skin->setRenderQueue(2450);

    GameObject& body = scene.CreateGameObject("mesh_body", &root->transform());
    auto& smr = body.AddComponent<SkinnedMeshRenderer>();
    smr.sharedMesh = Quad(true);
    smr.sharedMaterials = {skin};
    // The positions in this list are the bone numbers used by the mesh: 0 is hips and 1 is spine.
    smr.bones = {Ref<Transform>(&hips.transform()), Ref<Transform>(&spine.transform())};
    smr.rootBone = Ref<Transform>(&hips.transform());
    smr.blendShapeWeights = {25};

    GameObject& plate = scene.CreateGameObject("plate", &root->transform());
    plate.AddComponent<MeshFilter>().sharedMesh = Quad(false);
    auto plain = std::make_shared<Material>();
    plain->name = "plain";
    plate.AddComponent<MeshRenderer>().sharedMaterials = {plain};

    GameObject& hidden = scene.CreateGameObject("hidden", &root->transform());
    auto& link = hidden.AddComponent<test::TestLink>();
    // The component's enabled flag and the object's active flag are separate. Both are cleared
    // here, so that each is seen to survive on its own.
    link.setEnabled(false);
    link.mode = test::LinkMode::Aim;
    link.speed = 2.5f;
    link.target = Ref<Transform>(&spine.transform());
    link.skin = Ref<SkinnedMeshRenderer>(&smr);
    // The same Material object the body uses, so a reader that made one copy per reference would
    // be caught by the pointer check later.
    link.material = skin;
    link.data = palette;
    link.points = {{"a", Ref<Transform>(&hips.transform())}};
    hidden.SetActive(false);
  }

  // The lookup answers for the palette alone. Its failure text matters too, because the reader
  // puts it at the end of its own message, as in "no entry gone.json".
  TemplateReader::Options Options() const {
    TemplateReader::Options o;
    // The lambda keeps its own shared pointer, so the options do not depend on the fixture's
    // lifetime.
    auto data = palette;
    o.lookup = [data](std::string_view kind, std::string_view name) -> Result<std::shared_ptr<Asset>> {
      if (kind == "data" && name == data->name) return std::shared_ptr<Asset>(data);
      return Fail("no entry " + std::string(name));
    };
    return o;
  }
};

// Comparing the two writes byte for byte covers all that the writer stores. The checks after it
// look at the objects themselves, which catches a value that the reader and the writer would both
// get wrong in the same way.
TEST(Template, WriteReadWriteKeepsEverything) {
  Fixture f;
  auto bytes = TemplateWriter::Write(*f.root);
  ASSERT_TRUE(bytes) << bytes.error();
  auto read = TemplateReader::Read(*bytes, "model.prefab", f.Options());
  ASSERT_TRUE(read) << read.error();
  std::shared_ptr<Prefab> prefab = *read;

  // The same bytes again from what was read: nothing was lost or changed.
  auto again = TemplateWriter::Write(*prefab->root());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *bytes);

  GameObject& root = *prefab->root();
  EXPECT_EQ(root.name(), "model");
  Transform* hips = root.transform().Find("root/hips");
  Transform* spine = root.transform().Find("root/hips/spine");
  ASSERT_TRUE(hips && spine);
  EXPECT_NEAR(glm::length(hips->localPosition() - glm::vec3(0, 1, 0.1f)), 0, 1e-6f);
  // The angles get a wider tolerance than the position: glTF stores a rotation as a quaternion, so
  // they come back through a conversion.
  EXPECT_NEAR(glm::length(hips->localEulerAngles() - glm::vec3(10, 20, 30)), 0, 1e-3f);
  EXPECT_EQ(spine->localScale(), glm::vec3(1, 1.5f, 1));

  auto* smr = root.transform().Find("mesh_body")->gameObject().GetComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(smr);
  ASSERT_EQ(smr->bones.size(), 2u);
  // References must lead into the tree that was read, so they are compared with transforms found
  // by path under the new root, not with the fixture's.
  EXPECT_EQ(smr->bones[0].get(), hips);
  EXPECT_EQ(smr->bones[1].get(), spine);
  EXPECT_EQ(smr->rootBone.get(), hips);
  EXPECT_EQ(smr->blendShapeWeights, std::vector<float>{25});
  const Mesh& mesh = *smr->sharedMesh;
  auto original = Quad(true);
  EXPECT_EQ(mesh.positions, original->positions);
  EXPECT_EQ(mesh.uvs, original->uvs);
  EXPECT_EQ(mesh.subMeshes, original->subMeshes);
  EXPECT_EQ(mesh.bindPoses.size(), 2u);
  EXPECT_NEAR(glm::length(mesh.bindPoses[1][3] - original->bindPoses[1][3]), 0, 1e-6f);
  EXPECT_EQ(mesh.boneWeights[2].bone[0], 1);
  ASSERT_EQ(mesh.GetBlendShapeIndex("Mouth.a"), 0);
  EXPECT_EQ(mesh.blendShapes[0].frames[0].deltaPositions[2], glm::vec3(0, 0.1f, 0));

  const Material& skin = *smr->sharedMaterials.at(0);
  EXPECT_EQ(skin.name, "skin");
  EXPECT_EQ(skin.shader()->name, "Avatar/Skin");
  // The material must hold the registry's own shader object, not another one of the same name.
  EXPECT_EQ(skin.shader(), ShaderRegistry::Find("Avatar/Skin"));
  EXPECT_EQ(skin.GetColor("_SkinColor"), (Color{2, 1, 1, 1}));
  EXPECT_EQ(skin.GetTextureOffset("_MainTex"), glm::vec2(0.25f, 0));
  EXPECT_TRUE(skin.IsKeywordEnabled("_ALPHATEST_ON"));
  EXPECT_EQ(skin.GetTag("RenderType"), "TransparentCutout");
  EXPECT_EQ(skin.renderQueue(), 2450);
  auto texture = std::dynamic_pointer_cast<Texture2D>(skin.GetTexture("_MainTex"));
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->wrap, TextureWrap::Clamp);
  EXPECT_EQ(texture->image.width, 2);
  // PNG loses nothing, so the first channel returns as exactly the 200 given to Texture2D::Solid.
  EXPECT_EQ(texture->image.At(1, 1)[0], 200);

  auto& plate = root.transform().Find("plate")->gameObject();
  ASSERT_TRUE(plate.GetComponent<MeshFilter>() && plate.GetComponent<MeshRenderer>());
  EXPECT_EQ(plate.GetComponent<MeshFilter>()->sharedMesh->name, "plate");
  // A mesh without bones must come back as a filter and a plain renderer.
  EXPECT_EQ(plate.GetComponent<SkinnedMeshRenderer>(), nullptr);

  auto& hidden = root.transform().Find("hidden")->gameObject();
  EXPECT_FALSE(hidden.activeSelf());
  auto* link = hidden.GetComponent<test::TestLink>();
  ASSERT_TRUE(link);
  EXPECT_FALSE(link->enabled());
  EXPECT_EQ(link->mode, test::LinkMode::Aim);
  EXPECT_EQ(link->speed, 2.5f);
  EXPECT_EQ(link->target.get(), spine);
  EXPECT_EQ(link->skin.get(), smr);
  // Both users of the material must share one object after reading, as they did before writing.
  EXPECT_EQ(link->material.get(), &skin);
  // The palette is not stored in the file, only named there, so the lookup's own object is
  // expected.
  EXPECT_EQ(link->data, f.palette);
  ASSERT_EQ(link->points.size(), 1u);
  EXPECT_EQ(link->points[0].at.get(), hips);
}

// Two copies are needed to tell references that follow their own copy from references that still
// lead into the template or into the other copy.
TEST(Template, InstantiateCopiesIntoALiveSceneAndSharesAssets) {
  Fixture f;
  auto bytes = TemplateWriter::Write(*f.root);
  ASSERT_TRUE(bytes) << bytes.error();
  auto read = TemplateReader::Read(*bytes, "model.prefab", f.Options());
  ASSERT_TRUE(read) << read.error();
  std::shared_ptr<Prefab> prefab = *read;
  Scene live;
  GameObject& a = prefab->Instantiate(live);
  GameObject& b = prefab->Instantiate(live);
  auto* smrA = a.transform().Find("mesh_body")->gameObject().GetComponent<SkinnedMeshRenderer>();
  auto* smrB = b.transform().Find("mesh_body")->gameObject().GetComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(smrA && smrB);
  EXPECT_EQ(smrA->bones[1].get(), a.transform().Find("root/hips/spine"));
  EXPECT_EQ(smrB->bones[1].get(), b.transform().Find("root/hips/spine"));
  EXPECT_EQ(smrA->sharedMesh, smrB->sharedMesh);  // assets are shared
  auto* link = a.transform().Find("hidden")->gameObject().GetComponent<test::TestLink>();
  ASSERT_TRUE(link);
  // References to components are redirected in the same way as references to transforms.
  EXPECT_EQ(link->skin.get(), smrA);
  // The template stays as it was.
  smrA->SetBlendShapeWeight(0, 80);
  // The weight belongs to each renderer although the mesh is shared: the copy now holds 80 while
  // the template keeps 25.
  EXPECT_EQ(prefab->GetComponentInChildren<SkinnedMeshRenderer>()->GetBlendShapeWeight(0), 25);
}

// This document is built by hand with no extras, so the reader has to choose everything from plain
// glTF: the Standard shader, _Color from the base colour factor, and the Transparent tag from the
// BLEND alpha mode.
TEST(Template, FilesFromStandardToolsLoadWithoutExtras) {
  GltfBuilder b;
  GltfMeshData quad;
  quad.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  quad.subMeshes = {{{0, 1, 2}, 0}};
  GltfDocument::Material m;
  m.name = "glass";
  m.baseColorFactor = {0.5, 0.5, 1, 0.4};
  m.alphaMode = "BLEND";
  b.AddMaterial(m);
  int mesh = b.AddMesh(quad);
  // Neither node is given a parent, which makes both of them roots of the scene.
  int a = b.AddNode("a", {});
  int c = b.AddNode("c", {});
  b.node(a).mesh = mesh;
  b.node(c).mesh = mesh;
  auto bytes = GlbWriter::Write(b.Finish());
  // Empty options carry no lookup, and this file holds no reference to an outside asset that would
  // need one.
  auto read = TemplateReader::Read(bytes, "glass.prefab", {});
  ASSERT_TRUE(read) << read.error();
  std::shared_ptr<Prefab> prefab = *read;
  // Two roots: wrapped in an object named after the template.
  EXPECT_EQ(prefab->root()->name(), "glass.prefab");
  EXPECT_EQ(prefab->root()->transform().childCount(), 2u);
  auto* r = prefab->root()->GetComponentInChildren<MeshRenderer>();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->sharedMaterials[0]->shader()->name, "Standard");
  EXPECT_EQ(r->sharedMaterials[0]->GetColor("_Color"), (Color{0.5f, 0.5f, 1, 0.4f}));
  EXPECT_EQ(r->sharedMaterials[0]->GetTag("RenderType"), "Transparent");
  EXPECT_EQ(prefab->meshes.size(), 1u);  // one mesh, drawn by both nodes
}

// Each case damages the extras of a good template; the error must name the node and the field.
TEST(Template, DamagedTemplatesGiveClearErrors) {
  Fixture f;
  auto doc = TemplateWriter::ToDocument(*f.root);
  ASSERT_TRUE(doc) << doc.error();
  // Throws on an unknown name, so a case that misspells a node stops the test instead of damaging
  // nothing. The returned reference is into the document passed in, which lets a case edit its own
  // copy.
  auto nodeNamed = [&](GltfDocument& d, const std::string& name) -> GltfDocument::Node& {
    for (auto& n : d.nodes)
      if (n.name == name) return n;
    throw std::runtime_error("no node " + name);
  };
  // TestLink is the only component on "hidden", hence index 0.
  auto linkFields = [&](GltfDocument& d) -> Json& { return nodeNamed(d, "hidden").extras["components"][0]["fields"]; };
  struct Case {
    const char* name;
    std::function<void(GltfDocument&)> damage;
    const char* message;
  };
  // Each case holds a label, an edit and a part of the expected message. The parts include the
  // node number and field path where these are what the case is about.
  std::vector<Case> cases = {
      {"unknown type", [&](GltfDocument& d) { nodeNamed(d, "plate").extras["components"][0]["type"] = "NoSuchThing"; },
       "node 5 \"plate\": unknown component type \"NoSuchThing\""},
      {"reference out of range", [&](GltfDocument& d) { linkFields(d)["target"] = 40; },
       "node 6 \"hidden\", component TestLink: field \"target\": node 40 out of range (7 nodes)"},
      {"reference in a list", [&](GltfDocument& d) { linkFields(d)["points"][0]["at"] = -1; },
       "field \"points[0].at\": node -1 out of range"},
      {"wrong field type", [&](GltfDocument& d) { linkFields(d)["speed"] = "fast"; },
       "node 6 \"hidden\", component TestLink: field \"speed\": expected a finite number"},
      {"reference to the wrong component", [&](GltfDocument& d) { linkFields(d)["skin"] = 0; },
       "field \"skin\": expected a reference to an object of the field's type"},
      {"missing mesh",
       [&](GltfDocument& d) {
         // The inner pair makes nlohmann build the object {"material": "velvet"}; with single
         // braces it would be an array of two texts, and a different fault.
         linkFields(d)["material"] = {{"material", "velvet"}};
       },
       "field \"material\": no material named \"velvet\" in this file"},
      {"missing data entry",
       [&](GltfDocument& d) {
         // A well-formed reference that the lookup refuses: the tail of the expected message is
         // the text from Fixture's lookup.
         linkFields(d)["data"] = {{"data", "gone.json"}};
       },
       "field \"data\": no entry gone.json"},
      {"bad asset reference", [&](GltfDocument& d) { linkFields(d)["data"] = "palette.json"; },
       "field \"data\": expected an asset reference"},
      {"fields not an object", [&](GltfDocument& d) { linkFields(d) = 3; }, "\"fields\" must be an object"},
      {"bad material value",
       [&](GltfDocument& d) {
         // Two plain numbers in braces make an array, here too short for a colour.
         d.materials[0].extras["colors"]["_Color"] = {1, 2};
       },
       "materials[0] \"skin\".colors._Color: expected [r, g, b, a]"},
      {"joint out of range",
       [&](GltfDocument& d) {
         // Only hips is left as joint 0. The reference to the inverse bind matrices is dropped as
         // well, since they were written for two joints and would no longer fit; the joint number
         // of vertex 2 is then the fault to report.
         d.skins[0].joints.pop_back();
         d.skins[0].inverseBindMatrices = -1;
       },
       "node 4 \"mesh_body\": vertex 2 uses joint 1 of 1"},
      // The paths of these texts are made only when they are reported.
      {"bad active flag", [&](GltfDocument& d) { nodeNamed(d, "hidden").extras["active"] = 0; },
       "node 6 \"hidden\": \"active\" must be true or false"},
      {"component not an object", [&](GltfDocument& d) { nodeNamed(d, "hidden").extras["components"].push_back(7); },
       "node 6 \"hidden\", components[1]: expected an object"},
      {"enabled on a plain component",
       [&](GltfDocument& d) {
         // The key itself is refused on a component that is not a behaviour, whatever its value.
         nodeNamed(d, "plate").extras["components"].push_back({{"type", "MeshFilter"}, {"enabled", false}});
       },
       "node 5 \"plate\", component MeshFilter: \"enabled\" is only for behaviours"},
      {"bad material float", [&](GltfDocument& d) { d.materials[0].extras["floats"]["_Cutoff"] = "half"; },
       "materials[0] \"skin\".floats._Cutoff: expected a number"},
      {"missing material texture", [&](GltfDocument& d) { d.materials[0].extras["textures"]["_BumpMap"] = "nowhere"; },
       "materials[0] \"skin\".textures._BumpMap: no texture \"nowhere\" in this file"},
      {"bad material keywords",
       [&](GltfDocument& d) {
         // This makes an array of a text and a number, so the container is right and its second
         // element is the fault.
         d.materials[0].extras["keywords"] = {"_A", 1};
       },
       "materials[0] \"skin\".keywords: expected an array of texts"},
      // The tree is made before the materials are read, its fault reported after theirs.
      {"root listed twice", [&](GltfDocument& d) { d.scenes[0].nodes.push_back(d.scenes[0].nodes[0]); },
       "node 0 \"model\" is listed twice as a scene root"},
      {"child listed as a root", [&](GltfDocument& d) { d.scenes[0].nodes.push_back(6); },
       "node 6 \"hidden\" is listed as a scene root but has a parent"},
      {"material and tree faults",
       [&](GltfDocument& d) {
         // Two faults at once: node 6 is already a child of the model, and the render queue is a
         // text. The material's fault must win.
         d.scenes[0].nodes.push_back(6);
         d.materials[0].extras["renderQueue"] = "late";
       },
       "materials[0] \"skin\".renderQueue: expected an integer"},
      {"texture not a PNG",
       [&](GltfDocument& d) {
         // Overwrites the first byte of the stored PNG, which breaks its signature while the GLB
         // around it stays well formed. The offset is found through the image's buffer view, so it
         // does not depend on how the writer lays out the buffer.
         const auto& view = d.bufferViews[size_t(d.images[0].bufferView)];
         d.buffers[size_t(view.buffer)].data[view.byteOffset] = 'x';
       },
       "textures[0]: PNG: not a readable PNG"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps the damage of one from reaching the next.
    GltfDocument damaged = *doc;
    c.damage(damaged);
    std::vector<uint8_t> bytes = GlbWriter::Write(damaged);
    auto read = TemplateReader::Read(bytes, "model.prefab", f.Options());
    EXPECT_FALSE(read) << c.name;
    const std::string& why = read.error();
    EXPECT_NE(why.find(c.message), std::string::npos) << c.name << ": " << why;
    // A match at position 0 means that the message starts with the template's name, which is
    // required for all the cases.
    EXPECT_EQ(why.rfind("model.prefab: ", 0), 0u) << c.name << ": " << why;
  }
  // A texture that would decode to more than the image limit is refused from its header.
  TemplateReader::Options small = f.Options();
  // The 2x2 image takes four bytes a pixel, 16 in all, so 15 is the largest limit that refuses it.
  small.maxImageBytes = 15;
  auto large = TemplateReader::Read(GlbWriter::Write(*doc), "model.prefab", small);
  EXPECT_NE(large.error().find("textures[0]: image 2x2 decodes to more than 15 bytes"), std::string::npos)
      << large.error();
  // A damaged GLB under the template reader is reported as well.
  std::vector<uint8_t> bytes = GlbWriter::Write(*doc);
  // Half the bytes no longer match the length stated in the GLB header. The message keeps the
  // template's name in front of the GLB reader's own text.
  bytes.resize(bytes.size() / 2);
  auto read = TemplateReader::Read(bytes, "model.prefab", f.Options());
  EXPECT_FALSE(read);
  EXPECT_NE(read.error().find("model.prefab: GLB: "), std::string::npos) << read.error();
}

// Parse with workers reads the tree, each mesh and each texture beside the others: the source it
// gives builds into what a read on one thread gives, the same warnings, and the same first fault
// when there are several.
TEST(Template, ReadOnWorkersGivesTheOneThreadResult) {
  Fixture f;
  auto doc = TemplateWriter::ToDocument(*f.root);
  ASSERT_TRUE(doc) << doc.error();
  // A second texture, with an image of its own.
  {
    GltfDocument& d = *doc;
    auto& data = d.buffers[0].data;
    // A copy, not a reference: it is changed below and then appended to the same vector, whose
    // growth would leave a reference dangling.
    GltfDocument::BufferView view = d.bufferViews[size_t(d.images[0].bufferView)];
    // The image bytes are taken out first because a vector must not be given a range of its own
    // elements to insert.
    std::vector<uint8_t> png(data.begin() + std::ptrdiff_t(view.byteOffset),
                             data.begin() + std::ptrdiff_t(view.byteOffset + view.byteLength));
    // The offset is the old end of the buffer, so it has to be set before the insert makes the
    // buffer longer.
    view.byteOffset = data.size();
    data.insert(data.end(), png.begin(), png.end());
    d.bufferViews.push_back(view);
    GltfDocument::Image image = d.images[0];
    image.bufferView = int(d.bufferViews.size() - 1);
    d.images.push_back(image);
    GltfDocument::Texture texture = d.textures[0];
    texture.name = "second";
    texture.source = int(d.images.size() - 1);
    // No material uses this texture, yet it is read like the first: it adds a warning of its own
    // below, and breaking it is reported.
    d.textures.push_back(texture);
  }
  // Goes from the texture through its image and view to the bytes. As the second texture has its
  // own copy of the PNG, breaking one leaves the other readable.
  auto breakTexture = [](GltfDocument& d, size_t t) {
    const auto& view = d.bufferViews[size_t(d.images[size_t(d.textures[t].source)].bufferView)];
    d.buffers[size_t(view.buffer)].data[view.byteOffset] = 'x';
  };
  auto meshOf = [](GltfDocument& d, const std::string& node) -> GltfDocument::Mesh& {
    for (auto& n : d.nodes)
      if (n.name == node) return d.meshes[size_t(n.mesh)];
    throw std::runtime_error("no node " + node);
  };
  auto breakJoints = [](GltfDocument& d) {
    d.skins[0].joints.pop_back();
    d.skins[0].inverseBindMatrices = -1;
  };
  struct Case {
    const char* name;
    std::function<void(GltfDocument&)> damage;
    const char* message;  // empty: the read succeeds
  };
  // Where a case holds two faults, the expected message shows which one ranks first. Workers may
  // meet them in a different order in time, so the ranking must not depend on which task ends
  // first.
  std::vector<Case> cases = {
      {"no fault", [](GltfDocument&) {}, ""},
      {"second mesh", [&](GltfDocument& d) { meshOf(d, "plate").primitives[0].mode = 1; },
       "node 5 \"plate\": GLB: meshes[2].primitives[0].mode 1 is not supported"},
      {"both meshes",
       [&](GltfDocument& d) {
         // The plate is damaged first here, but the body is node 4 and the plate node 5, so the
         // body's fault is reported.
         meshOf(d, "plate").primitives[0].mode = 1;
         breakJoints(d);
       },
       "node 4 \"mesh_body\": vertex 2 uses joint 1 of 1"},
      {"second texture and a mesh",
       [&](GltfDocument& d) {
         // A texture's fault ranks before a mesh's, even when it is in the later texture.
         breakTexture(d, 1);
         breakJoints(d);
       },
       "textures[1]: PNG: not a readable PNG"},
      {"both textures",
       [&](GltfDocument& d) {
         // Broken in reverse order to show that the lower index is reported.
         breakTexture(d, 1);
         breakTexture(d, 0);
       },
       "textures[0]: PNG: not a readable PNG"},
      {"tree and mesh",
       [&](GltfDocument& d) {
         // A fault in the tree ranks before one in a mesh.
         d.scenes[0].nodes.push_back(d.scenes[0].nodes[0]);
         breakJoints(d);
       },
       "node 0 \"model\" is listed twice as a scene root"},
  };
  TaskPool workers(3);
  // Textures above 1 pixel are scaled down, with a warning each.
  auto build = [&](const std::vector<uint8_t>& bytes, TaskPool* pool, std::vector<std::string>& warnings) {
    // Parse hands back a source for a damaged file too, so its warnings can be read either way;
    // the fault comes out of Build. A null pool gives the read on one thread that the workers are
    // measured against.
    auto source = TemplateReader::Parse(bytes, "model.prefab", TemplateReader::Limits(), 1, 0, pool);
    warnings = source->warnings;
    return TemplateReader::Build(*source, f.Options());
  };
  for (const auto& c : cases) {
    GltfDocument damaged = *doc;
    c.damage(damaged);
    std::vector<uint8_t> bytes = GlbWriter::Write(damaged);
    std::vector<std::string> warnings, warningsOnWorkers;
    auto read = build(bytes, nullptr, warnings);
    auto onWorkers = build(bytes, &workers, warningsOnWorkers);
    // Warnings must agree in text and order for the damaged files as well.
    EXPECT_EQ(warningsOnWorkers, warnings) << c.name;
    if (*c.message == 0) {
      ASSERT_TRUE(read && onWorkers) << c.name;
      // Two textures of 2x2 pixels, both above the limit of 1, give one warning each.
      EXPECT_EQ(warnings.size(), 2u) << c.name;
      auto written = TemplateWriter::Write(*(*read)->root());
      auto writtenOnWorkers = TemplateWriter::Write(*(*onWorkers)->root());
      ASSERT_TRUE(written && writtenOnWorkers) << c.name;
      // Writing both prefabs again compares the complete results in one step, down to the byte.
      EXPECT_EQ(*writtenOnWorkers, *written) << c.name;
      continue;
    }
    ASSERT_FALSE(read) << c.name;
    EXPECT_NE(read.error().find(c.message), std::string::npos) << c.name << ": " << read.error();
    ASSERT_FALSE(onWorkers) << c.name;
    // The whole text must match here, not just the expected part.
    EXPECT_EQ(onWorkers.error(), read.error()) << c.name;
  }
}

TEST(DataAsset, TypedAndPlainEntries) {
  test::RegisterTestTypes();
  auto base = std::make_shared<DataAsset>();
  base->name = "base.json";
  AssetLookup lookup = [base](std::string_view kind, std::string_view name) -> Result<std::shared_ptr<Asset>> {
    if (kind == "data" && name == "base.json") return std::shared_ptr<Asset>(base);
    return Fail("no entry " + std::string(name));
  };
  // "unknownKey" is not in TestPalette's field table and is passed over, so the read still
  // succeeds.
  auto typed = DataAssetReader::Read(
      R"({"type": "TestPalette", "fields": {"primary": "_Color", "colors": [{"r": 1, "g": 0, "b": 0, "a": 1}],
          "fallback": {"data": "base.json"}, "unknownKey": 3}})",
      "palette.json", lookup);
  ASSERT_TRUE(typed) << typed.error();
  auto* palette = dynamic_cast<test::TestPalette*>(typed->get());
  ASSERT_TRUE(palette);
  EXPECT_EQ(palette->name, "palette.json");
  EXPECT_EQ(palette->primary, "_Color");
  EXPECT_EQ(palette->colors, (std::vector<Color>{{1, 0, 0, 1}}));
  EXPECT_EQ(palette->fallback, base);

  // A type name that is not registered is no error. The entry becomes a plain DataAsset that keeps
  // the name and the JSON and has a null record type.
  auto readPlain = DataAssetReader::Read(R"({"type": "NotBuiltYet", "presets": [1, 2]})", "later.json", lookup);
  ASSERT_TRUE(readPlain) << readPlain.error();
  const DataAsset& plain = **readPlain;
  EXPECT_EQ(plain.recordType(), nullptr);
  EXPECT_EQ(plain.typeName, "NotBuiltYet");
  EXPECT_EQ(plain.json["presets"][1], 2);

  struct Case {
    const char* text;
    const char* message;
  };
  // Unlike an unregistered name, a type that is not a text is refused, and so is a wrong field in
  // a registered type.
  for (const auto& c : std::vector<Case>{
           {"[1, 2]", "palette.json: a data asset is a JSON object"},
           {"{\"type\": 3}", "\"type\" must be a text"},
           {"{\"type\": \"TestPalette\", \"fields\": {\"primary\": 4}}", "TestPalette: field \"primary\": expected a text"},
           {"{\"type\": \"TestPalette\", \"fields\": {\"fallback\": {\"data\": \"x\"}}}", "field \"fallback\": no entry x"},
           {"{\"type\": ", "palette.json: text is not JSON"},
       }) {
    auto read = DataAssetReader::Read(c.text, "palette.json", lookup);
    EXPECT_FALSE(read) << c.text;
    EXPECT_NE(read.error().find(c.message), std::string::npos) << c.text << ": " << read.error();
  }
}

// A typed record is read off the engine thread but for its references to other assets, which are
// resolved afterwards: they are still asked for in reading order, only up to a field that fails,
// and the first failure in that order is the one reported.
TEST(DataAsset, ReferencesResolveInReadingOrderUpToTheFirstFault) {
  test::RegisterTestTypes();
  std::vector<std::string> asked;
  // Logs each name before deciding on it, so a name that fails is in the list too. It fails for
  // "missing.json" alone and returns a real Prefab for that kind, which lets a case test an asset
  // that is found but does not fit its field.
  AssetLookup lookup = [&asked](std::string_view kind, std::string_view name) -> Result<std::shared_ptr<Asset>> {
    asked.emplace_back(name);
    if (name == "missing.json") return Fail("no entry " + std::string(name));
    if (kind == "prefab") return std::shared_ptr<Asset>(std::make_shared<Prefab>());
    auto asset = std::make_shared<DataAsset>();
    asset->name = name;
    return std::shared_ptr<Asset>(asset);
  };
  struct Case {
    const char* fields;
    std::vector<std::string> asked;
    const char* error;  // empty: the read succeeds
  };
  // In the second case "missing.json" fails, so "b.json" is never asked for, and the bad depth
  // after it goes unreported although it needs no lookup. In the fourth, 1e12 does not fit the
  // integer field, yet "a.json" before it is still asked for. The shader in the last case is
  // refused without the lookup being called.
  const std::vector<Case> cases = {
      {R"("fallback": {"data": "a.json"}, "layers": [{"data": "b.json"}, null, {"data": "c.json"}], "depth": 2)",
       {"a.json", "b.json", "c.json"},
       ""},
      {R"("fallback": {"data": "missing.json"}, "layers": [{"data": "b.json"}], "depth": "deep")",
       {"missing.json"},
       "field \"fallback\": no entry missing.json"},
      {R"("fallback": {"data": "a.json"}, "layers": [{"data": "b.json"}, {"mesh": "m"}, {"data": "c.json"}])",
       {"a.json", "b.json"},
       "field \"layers[1]\": no mesh named \"m\" in this file"},
      {R"("fallback": {"data": "a.json"}, "depth": 1e12)",
       {"a.json"},
       "field \"depth\": expected an integer from -2147483648 to 2147483647"},
      {R"("layers": [{"prefab": "p.prefab"}], "depth": "deep")",
       {"p.prefab"},
       "field \"layers[0]\": expected an asset of the field's kind"},
      {R"("fallback": {"shader": "Standard"})", {}, "field \"fallback\": expected an asset of the field's kind"},
  };
  for (const auto& c : cases) {
    // The lookup holds a reference to this one list, so it has to be emptied before each read.
    asked.clear();
    const std::string text = std::string(R"({"type": "TestPalette", "fields": {)") + c.fields + "}}";
    auto read = DataAssetReader::Read(text, "palette.json", lookup);
    // Checked before the outcome, because the names asked for matter in failed reads as well.
    EXPECT_EQ(asked, c.asked) << c.fields;
    if (*c.error) {
      ASSERT_FALSE(read) << c.fields;
      EXPECT_EQ(read.error(), std::string("palette.json: TestPalette: ") + c.error) << c.fields;
      continue;
    }
    ASSERT_TRUE(read) << c.fields << ": " << read.error();
    auto* palette = dynamic_cast<test::TestPalette*>(read->get());
    ASSERT_TRUE(palette);
    // Only the first case has an empty error, so these values are the ones from its text.
    EXPECT_EQ(palette->fallback->name, "a.json");
    ASSERT_EQ(palette->layers.size(), 3u);
    EXPECT_EQ(palette->layers[0]->name, "b.json");
    // A null in the list keeps its place as an empty pointer, so the entries after it do not move
    // up, and nothing is looked up for it.
    EXPECT_EQ(palette->layers[1], nullptr);
    EXPECT_EQ(palette->layers[2]->name, "c.json");
    EXPECT_EQ(palette->depth, 2);
  }
}

}  // namespace
}  // namespace engine
