/*
 * Exercises the model data that a draw is built from, without reading back a picture: mesh checks,
 * triangle winding, blend shapes, bone skinning, materials, shader lookup and the skinned
 * renderer's handling of materials, weights and bones. The deformation tests use hand-made meshes
 * of one or three vertices at the origin, so each resulting position is just the sum of the
 * offsets applied and can be worked out by hand. The renderer tests build small scenes, since
 * components need a GameObject to live on. Shaders come from a registry reached through static
 * calls, shared by the tests of one process.
 */
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/ShaderRegistry.h"
#include "engine/render/Skinning.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {
namespace {

TEST(MeshTest, ValidateNamesTheFault) {
  // Each row breaks one property and names a part of the message expected for it. The lambdas
  // capture nothing, which is what lets them convert to a plain function pointer.
  struct Case {
    const char* fault;
    void (*damage)(Mesh&);
  } cases[] = {
      {"index 99 out of range", [](Mesh& m) { m.subMeshes[0][1] = 99; }},
      {"not a list of triangles", [](Mesh& m) { m.subMeshes[0].pop_back(); }},
      {"UV count", [](Mesh& m) { m.uvs.pop_back(); }},
      {"not finite", [](Mesh& m) { m.positions[0].x = std::nanf(""); }},
      {"no bind pose", [](Mesh& m) {
         // Bone 3 carries the full weight while only bind poses 0 and 1 exist, so the index is
         // past the end of bindPoses.
         m.boneWeights.assign(m.vertexCount(), BoneWeight{{3, 0, 0, 0}, {1, 0, 0, 0}});
         m.bindPoses.assign(2, glm::mat4(1.0f));
       }},
      {"wrong vertex count", [](Mesh& m) { m.blendShapes.push_back({"Short", {BlendShapeFrame{100, {glm::vec3(0)}, {}}}}); }},
  };
  for (const Case& c : cases) {
    // A fresh quad for each row keeps one row's damage out of the next. It is validated whole
    // first, so that a later failure can only come from the damage.
    auto mesh = primitives::Quad(1, 1);
    auto whole = mesh->Validate();
    EXPECT_TRUE(whole) << whole.error();
    c.damage(*mesh);
    auto damaged = mesh->Validate();
    EXPECT_FALSE(damaged) << c.fault;
    EXPECT_NE(damaged.error().find(c.fault), std::string::npos) << damaged.error();
  }
}

TEST(MeshTest, PrimitivesWindClockwiseAndRecalculatedNormalsAgree) {
  for (auto mesh : {primitives::Box({1, 2, 3}), primitives::Quad(1, 1), primitives::Sphere(1, 12, 6),
                    primitives::Column(0.5f, 2, 8, 3)}) {
    // A copy, because RecalculateNormals below overwrites mesh->normals.
    const auto given = mesh->normals;
    // Marks the vertices some triangle refers to. The others have no face to derive a normal from,
    // so the comparison after recalculation skips them.
    std::vector<bool> used(mesh->vertexCount());
    for (uint32_t i : mesh->subMeshes[0]) used[i] = true;
    for (size_t i = 0; i < mesh->subMeshes[0].size(); i += 3) {
      const auto& t = mesh->subMeshes[0];
      const glm::vec3 a = mesh->positions[t[i]], b = mesh->positions[t[i + 1]], c = mesh->positions[t[i + 2]];
      // The sum of the three corner normals stands for the outward direction. It is not normalised
      // because only the sign of the dot product matters.
      const glm::vec3 outward = given[t[i]] + given[t[i + 1]] + given[t[i + 2]];
      // With x right, y up and the viewer looking along +z, corners (0,0,0), (0,1,0), (1,0,0) run
      // clockwise and their cross product is (0,0,-1), towards the viewer. The strict comparison
      // also rejects triangles without area, whose cross product is zero.
      ASSERT_GT(glm::dot(glm::cross(b - a, c - a), outward), 0) << mesh->name << " triangle " << i / 3;
    }
    mesh->RecalculateNormals();
    for (size_t v = 0; v < given.size(); ++v)
      if (used[v])
        EXPECT_GT(glm::dot(given[v], mesh->normals[v]), 0.9f) << mesh->name << " vertex " << v;
  }
}

TEST(SkinningTest, BlendShapeWeightsInterpolateFrames) {
  Mesh mesh;
  // With the base vertex at the origin, the output position equals the sum of the blend shape
  // offsets.
  mesh.positions = {glm::vec3(0)};
  mesh.normals = {glm::vec3(0, 1, 0)};
  // One-frame shape +1 x at 100; two-frame shape +1 y at 50 and +3 y at 100.
  mesh.blendShapes.push_back({"One", {BlendShapeFrame{100, {{1, 0, 0}}, {}}}});
  mesh.blendShapes.push_back({"Two", {BlendShapeFrame{50, {{0, 1, 0}}, {}}, BlendShapeFrame{100, {{0, 3, 0}}, {}}}});
  // Between frames the offset is interpolated, with weight 0 as an implied frame without offset.
  // Shape Two at 25 is halfway to its first frame, giving 0.5; at 75 it is halfway from 1 to 3,
  // giving 2. Weights beyond the ends are clamped: 150 acts as 100 and -20 as 0.
  struct Case {
    float one, two;
    glm::vec3 expected;
  } cases[] = {
      {0, 0, {0, 0, 0}},     {50, 0, {0.5f, 0, 0}}, {100, 0, {1, 0, 0}},  {150, 0, {1, 0, 0}},
      {-20, 0, {0, 0, 0}},   {0, 25, {0, 0.5f, 0}}, {0, 50, {0, 1, 0}},   {0, 75, {0, 2, 0}},
      {0, 100, {0, 3, 0}},   {100, 100, {1, 3, 0}},
  };
  // Reused by all cases, so a result that added to the previous contents instead of starting again
  // from the mesh would show up.
  std::vector<glm::vec3> positions, normals;
  for (const Case& c : cases) {
    const float weights[] = {c.one, c.two};
    ApplyBlendShapes(mesh, mesh.normals, weights, 2, positions, normals);
    EXPECT_NEAR(positions[0].x, c.expected.x, 1e-5f) << c.one << "," << c.two;
    EXPECT_NEAR(positions[0].y, c.expected.y, 1e-5f) << c.one << "," << c.two;
  }
  // Fewer weights than shapes: the rest count as 0.
  const float one[] = {100};
  // The count is 1 although the mesh has two shapes, so reading a weight per shape would run past
  // the end of the array.
  ApplyBlendShapes(mesh, mesh.normals, one, 1, positions, normals);
  EXPECT_EQ(positions[0], glm::vec3(1, 0, 0));
}

TEST(SkinningTest, WeightsBlendBonesAndBadIndexesFallBack) {
  Mesh mesh;
  mesh.positions = {glm::vec3(0), glm::vec3(0), glm::vec3(0)};
  mesh.normals.assign(3, glm::vec3(0, 1, 0));
  // Vertex 0 takes half of each bone: 0.5 * (2,0,0) + 0.5 * (0,4,0) = (1,2,0). Vertex 1 names bone
  // 7 of 2 and gets the fallback matrix, (0,0,9). Vertex 2 would reach (2,4,0) with its raw
  // weights; dividing by their sum of 2 brings it back to (1,2,0).
  mesh.boneWeights = {BoneWeight{{0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}}, BoneWeight{{7, 0, 0, 0}, {1, 0, 0, 0}},
                      BoneWeight{{0, 1, 0, 0}, {1, 1, 0, 0}}};  // last: weights summing to 2
  const glm::mat4 bones[] = {glm::translate(glm::mat4(1.0f), {2, 0, 0}), glm::translate(glm::mat4(1.0f), {0, 4, 0})};
  const glm::mat4 fallback = glm::translate(glm::mat4(1.0f), {0, 0, 9});
  // SkinVertices works in place on these vectors, so they start as copies of the unskinned mesh.
  std::vector<glm::vec3> positions = mesh.positions, normals = mesh.normals;
  SkinVertices(mesh, bones, 2, fallback, positions, normals);
  EXPECT_EQ(positions[0], glm::vec3(1, 2, 0));
  EXPECT_EQ(positions[1], glm::vec3(0, 0, 9));
  EXPECT_EQ(positions[2], glm::vec3(1, 2, 0));
  EXPECT_NEAR(glm::length(normals[0]), 1, 1e-5f);
}

TEST(MaterialTest, UnsetPropertiesReadTheShaderDefaults) {
  Material toon(ShaderRegistry::Get("VRM/MToon"));
  EXPECT_FLOAT_EQ(toon.GetFloat("_ShadeToony"), 0.9f);
  EXPECT_EQ(toon.GetColor("_Color"), Color::White());
  EXPECT_TRUE(toon.HasProperty("_OutlineWidth"));
  EXPECT_TRUE(toon.HasProperty("_SphereAdd"));
  EXPECT_FALSE(toon.HasProperty("_Bloom"));
  // An unknown colour name reads as clear instead of failing.
  EXPECT_EQ(toon.GetColor("_NoSuchColor"), Color::Clear());
  EXPECT_EQ(toon.renderQueue(), 2000);
  toon.setRenderQueue(2450);
  EXPECT_EQ(toon.renderQueue(), 2450);
  toon.setShader(ShaderRegistry::Get("VRM/UnlitTransparent"));
  EXPECT_EQ(toon.renderQueue(), 2450);  // an explicit queue survives a shader change
  // -1 drops the explicit queue. The value then comes from the current shader, 3000 for the
  // transparent one, and not from the shader the material was created with.
  toon.setRenderQueue(-1);
  EXPECT_EQ(toon.renderQueue(), 3000);
  EXPECT_EQ(toon.GetTextureScale("_MainTex"), glm::vec2(1));
}

TEST(MaterialTest, CloneCopiesEverythingAndStaysSeparate) {
  Material m(ShaderRegistry::Get("VRM/MToon"));
  m.SetFloat("_BlendMode", 1);
  m.SetColor("_ShadeColor", {0.5f, 0.5f, 0.5f, 1});
  m.SetVector("_Extra", {1, 2, 3, 4});
  m.SetTextureOffset("_MainTex", {0.25f, 0.5f});
  m.EnableKeyword("_ALPHATEST_ON");
  // Enabled twice on purpose: keywords behave as a set, so the copy must list just one.
  m.EnableKeyword("_ALPHATEST_ON");
  m.SetOverrideTag("RenderType", "TransparentCutout");
  m.setRenderQueue(2450);
  auto copy = m.Clone();
  EXPECT_EQ(copy->shader(), m.shader());
  EXPECT_EQ(copy->GetFloat("_BlendMode"), 1);
  EXPECT_EQ(copy->GetVector("_Extra"), glm::vec4(1, 2, 3, 4));
  EXPECT_EQ(copy->GetTextureOffset("_MainTex"), glm::vec2(0.25f, 0.5f));
  EXPECT_EQ(copy->keywords().size(), 1u);
  EXPECT_EQ(copy->GetTag("RenderType"), "TransparentCutout");
  EXPECT_EQ(copy->renderQueue(), 2450);
  // Changes go to the copy and the checks below read the original, which would have changed too if
  // the two shared their property or keyword storage.
  copy->SetFloat("_BlendMode", 2);
  copy->DisableKeyword("_ALPHATEST_ON");
  EXPECT_EQ(m.GetFloat("_BlendMode"), 1);
  EXPECT_TRUE(m.IsKeywordEnabled("_ALPHATEST_ON"));
  EXPECT_EQ(m.GetTag("Missing", "Opaque"), "Opaque");
}

TEST(ShaderRegistryTest, UnknownNamesFallBackToStandard) {
  // Find reports an unknown name with null, while Get substitutes the Standard shader, so the
  // result of Get can be dereferenced here.
  EXPECT_EQ(ShaderRegistry::Find("Custom/Nothing"), nullptr);
  EXPECT_EQ(ShaderRegistry::Get("Custom/Nothing")->name, "Standard");
  EXPECT_EQ(ShaderRegistry::Get("VRM/UnlitTransparent")->renderQueue, 3000);
  auto custom = std::make_shared<Shader>("Custom/Glow", ShaderProgram::Unlit, 2100);
  ShaderRegistry::Register(custom);
  EXPECT_EQ(ShaderRegistry::Get("Custom/Glow"), custom);
  EXPECT_EQ(Shader::Find("Custom/Glow"), custom);
  // The avatar shaders carry the words the VRM export maps by, and their palette properties.
  EXPECT_TRUE(ShaderRegistry::Get("Avatar/Hair")->HasProperty("_HairBlendColor"));
  EXPECT_TRUE(ShaderRegistry::Get("Avatar/Skin")->HasProperty("_SkinBlendColor"));
}

TEST(RendererTest, OwnMaterialsAreCopiedOnceAndLeaveTheSharedOnesAlone) {
  Scene scene;
  auto shared = std::make_shared<Material>();
  auto& a = scene.CreateGameObject("A").AddComponent<SkinnedMeshRenderer>();
  auto& b = scene.CreateGameObject("B").AddComponent<SkinnedMeshRenderer>();
  // The null slot must keep its place, since a slot's index is what ties a material to its part of
  // the mesh.
  a.sharedMaterials = {shared, nullptr};
  b.sharedMaterials = {shared};
  const auto first = a.materials();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0], shared);
  EXPECT_EQ(first[1], nullptr);
  EXPECT_TRUE(a.OwnsMaterial(first[0].get()));
  EXPECT_EQ(a.materials()[0], first[0]);  // reused
  // Written through the renderer's own copy; the shared material, still used by b, must stay
  // white.
  first[0]->SetColor("_Color", {1, 0, 0, 1});
  EXPECT_EQ(shared->GetColor("_Color"), Color::White());
  EXPECT_EQ(b.sharedMaterials[0], shared);
  // A new shared material put in later is copied on the next call.
  a.sharedMaterials[0] = shared;
  EXPECT_NE(a.materials()[0], shared);
  // The vector first still holds the old copy, so its address cannot be reused by the new one and
  // the comparison is meaningful.
  EXPECT_NE(a.materials()[0], first[0]);
}

TEST(RendererTest, BlendShapeWeightsIgnoreBadInput) {
  Scene scene;
  auto& r = scene.CreateGameObject("R").AddComponent<SkinnedMeshRenderer>();
  // Setting index 2 on an empty list grows it to three entries, with the skipped ones at 0.
  r.SetBlendShapeWeight(2, 40);
  EXPECT_EQ(r.GetBlendShapeWeight(2), 40);
  EXPECT_EQ(r.GetBlendShapeWeight(0), 0);
  r.SetBlendShapeWeight(-1, 10);
  r.SetBlendShapeWeight(1, std::nanf(""));
  // Growing the list to fit this index would take about 4 GiB of floats, so it has to be ignored.
  // The size of 3 below shows that none of the bad calls resized the list.
  r.SetBlendShapeWeight(1 << 30, 10);
  EXPECT_EQ(r.blendShapeWeights.size(), 3u);
  EXPECT_EQ(r.GetBlendShapeWeight(99), 0);
}

TEST(RendererTest, InstantiateRemapsBonesAndSharesAssets) {
  Scene scene;
  GameObject& root = scene.CreateGameObject("Root");
  GameObject& bone = scene.CreateGameObject("Bone", &root.transform());
  auto& r = scene.CreateGameObject("Skin", &root.transform()).AddComponent<SkinnedMeshRenderer>();
  r.sharedMesh = primitives::Quad(1, 1);
  r.sharedMaterials = {std::make_shared<Material>()};
  // Holds both a bone inside the copied tree, which must be remapped to its counterpart, and an
  // empty slot, which must stay empty without shifting the others.
  r.bones = {&bone.transform(), nullptr};
  r.rootBone = &bone.transform();
  r.blendShapeWeights = {50};
  GameObject& copy = scene.Instantiate(root);
  auto* c = copy.GetComponentInChildren<SkinnedMeshRenderer>();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, &r);
  // Mesh and materials are compared by pointer: the copy refers to the same assets, and only
  // references into the tree are remapped.
  EXPECT_EQ(c->sharedMesh, r.sharedMesh);
  EXPECT_EQ(c->sharedMaterials[0], r.sharedMaterials[0]);
  ASSERT_EQ(c->bones.size(), 2u);
  EXPECT_EQ(c->bones[0].get(), copy.transform().Find("Bone"));
  EXPECT_FALSE(c->bones[1]);
  EXPECT_EQ(c->rootBone.get(), copy.transform().Find("Bone"));
  EXPECT_EQ(c->blendShapeWeights, std::vector<float>{50});
}

}  // namespace
}  // namespace engine
