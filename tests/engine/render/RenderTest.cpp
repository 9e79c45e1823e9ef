#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "tests/engine/render/RenderFixture.h"

namespace engine::test {
namespace {

// Projected pixel rectangle of a world box (x, y from the bottom).
struct PixelRect {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
PixelRect Project(const Camera& camera, const Bounds& b) {
  PixelRect r;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
    const glm::vec3 p = camera.WorldToScreenPoint(corner);
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  return r;
}

using RenderTest = RenderFixture;

TEST_F(RenderTest, LitMeshCoversItsProjectedBoundsAndNothingElse) {
  camera->targetTexture = target;  // projection uses the target's size
  auto& box = AddMesh("Box", primitives::Box({1, 1, 1}), Colored("Standard", {1, 0.5f, 0.25f, 1}));
  box.transform().setRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
  const Image image = Render();
  const PixelRect r = Project(*camera, box.worldBounds());
  ASSERT_GT(r.x0, 2);
  ASSERT_LT(r.x1, kSize - 2);
  int inside = 0, insideCount = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const bool wellInside = px > r.x0 + 3 && px < r.x1 - 3 && py > r.y0 + 3 && py < r.y1 - 3;
      const bool wellOutside = px < r.x0 - 1 || px > r.x1 + 1 || py < r.y0 - 1 || py > r.y1 + 1;
      const uint8_t* p = AtScreen(image, x, y);
      if (wellOutside) ASSERT_TRUE(IsBackground(p)) << "pixel " << x << "," << y << " outside the box";
      if (wellInside) {
        ++insideCount;
        inside += !IsBackground(p);
      }
    }
  // The box's silhouette is not its whole screen rectangle, but nearly.
  EXPECT_GT(insideCount, 50);
  EXPECT_GT(inside, insideCount * 8 / 10);
  // Lit: the face towards the light is brighter than what the ambient alone gives.
  light->transform().setRotation(glm::quat(1, 0, 0, 0));  // shining along +z, onto the front faces
  const Image picture = Render();
  const uint8_t* centre = AtScreen(picture, kSize / 2, kSize / 2);
  EXPECT_GT(centre[0], 200);
  EXPECT_EQ(centre[3], 255);
}

TEST_F(RenderTest, PictureRowsAreTopFirst) {
  // A quad covering only the upper half of the view: row 0 of the picture must be coloured.
  AddMesh("Top", primitives::Quad(10, 2), Colored("Unlit", {0, 1, 0, 1}), {0, 1.2f, 0});
  const Image image = Render();
  EXPECT_FALSE(IsBackground(image.At(kSize / 2, 2)));
  EXPECT_TRUE(IsBackground(image.At(kSize / 2, kSize - 3)));
}

TEST_F(RenderTest, BackFacesAreCulled) {
  auto& quad = AddMesh("Quad", primitives::Quad(2, 2), Colored("Unlit", {1, 1, 1, 1}));
  EXPECT_FALSE(IsBackground(AtScreen(Render(), kSize / 2, kSize / 2)));
  quad.transform().setRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
  EXPECT_TRUE(IsBackground(AtScreen(Render(), kSize / 2, kSize / 2)));
  quad.sharedMaterials[0]->SetFloat("_Cull", 0);
  EXPECT_FALSE(IsBackground(AtScreen(Render(), kSize / 2, kSize / 2)));
}

TEST_F(RenderTest, InactiveAndDisabledRenderersAreNotDrawn) {
  auto& quad = AddMesh("Quad", primitives::Quad(2, 2), Colored("Unlit", {1, 1, 1, 1}));
  quad.setEnabled(false);
  EXPECT_EQ(CountForeground(Render()), 0);
  quad.setEnabled(true);
  quad.gameObject().SetActive(false);
  EXPECT_EQ(CountForeground(Render()), 0);
  quad.gameObject().SetActive(true);
  EXPECT_GT(CountForeground(Render()), 0);
}

// A scene that spreads the freeing of destroyed trees over frames still lists their renderers until
// they are freed, after their parents: pictures meanwhile leave them out without looking up the
// (freed) tree.
TEST_F(RenderTest, DestroyedRenderersAwaitingFreeAreNotDrawn) {
  scene().SetFreeShare(std::chrono::microseconds(1));
  GameObject& body = scene().CreateGameObject("Body");
  Transform* parent = &body.transform();
  for (int i = 0; i < 20; ++i) parent = &scene().CreateGameObject("Bone", parent).transform();
  MeshRenderer& quad = AddMesh("Quad", primitives::Quad(2, 2), Colored("Unlit", {1, 1, 1, 1}));
  quad.transform().SetParent(parent);
  EXPECT_GT(CountForeground(Render()), 0);
  scene().Destroy(body);
  do {
    scene().FlushDestroys();  // frees the oldest first: parents before the quad
    EXPECT_EQ(CountForeground(Render()), 0);
  } while (scene().awaitingFree() > 0);
}

TEST_F(RenderTest, TransparentDrawsAfterOpaqueAndBackToFront) {
  auto transparent = [](Color c) {
    auto m = std::make_shared<Material>(ShaderRegistry::Get("VRM/UnlitTransparent"));
    m->SetColor("_Color", c);
    return m;
  };
  // Created first but nearest: a half-transparent green quad, then a farther transparent blue one,
  // then the opaque red one behind both.
  AddMesh("Near", primitives::Quad(1, 1), transparent({0, 1, 0, 0.5f}), {0, 0, -1});
  AddMesh("Far", primitives::Quad(1, 1), transparent({0, 0, 1, 0.5f}), {0, 0, -0.5f});
  AddMesh("Opaque", primitives::Quad(4, 4), Colored("Unlit", {1, 0, 0, 1}), {0, 0, 0});
  const Image picture = Render();
  const uint8_t* p = AtScreen(picture, kSize / 2, kSize / 2);
  // red, then blue over it, then green over both: 0.25 red, 0.25 blue, 0.5 green.
  EXPECT_NEAR(p[0], 64, 3);
  EXPECT_NEAR(p[1], 128, 3);
  EXPECT_NEAR(p[2], 64, 3);
}

TEST_F(RenderTest, MToonBlendModesSetTheRenderState) {
  camera->backgroundColor = {1, 0, 0, 1};
  auto m = Colored("VRM/MToon", {0, 0, 1, 0.5f});
  m->SetFloat("_ShadeToony", 1);
  m->SetColor("_ShadeColor", {0, 0, 1, 1});
  AddMesh("Quad", primitives::Quad(2, 2), m);
  struct Case {
    int mode;
    const char* renderType;
    int queue;
    bool blended;
  } cases[] = {{2, "Transparent", 3000, true}, {0, "Opaque", 2000, false}, {1, "TransparentCutout", 2450, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(m->SetBlendMode(c.mode));
    EXPECT_EQ(m->GetTag("RenderType"), c.renderType);
    EXPECT_EQ(m->renderQueue(), c.queue);
    const Image picture = Render();
    const uint8_t* p = AtScreen(picture, kSize / 2, kSize / 2);
    if (c.blended) EXPECT_GT(p[0], 100) << "mode " << c.mode;  // the red background shows through
    else EXPECT_LT(p[0], 30) << "mode " << c.mode;
  }
  EXPECT_TRUE(m->IsKeywordEnabled("_ALPHATEST_ON"));  // cutout at alpha 0.5 with cutoff 0.5 stays
  EXPECT_FALSE(m->SetBlendMode(3));
  EXPECT_EQ(m->GetFloat("_BlendMode"), 1);
}

TEST_F(RenderTest, RenderQueueOverridesCreationOrder) {
  // Two overlapping opaque quads at the same depth: the higher queue draws last and wins.
  auto red = Colored("Unlit", {1, 0, 0, 1});
  auto blue = Colored("Unlit", {0, 0, 1, 1});
  red->setRenderQueue(2100);
  AddMesh("Red", primitives::Quad(2, 2), red);
  AddMesh("Blue", primitives::Quad(2, 2), blue);
  const Image picture = Render();
  const uint8_t* p = AtScreen(picture, kSize / 2, kSize / 2);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[2], 0);
}

TEST_F(RenderTest, OrthographicSizeSetsTheVisibleHeight) {
  camera->orthographic = true;
  camera->orthographicSize = 2;  // 4 units tall: a 2-unit box spans the middle half
  AddMesh("Box", primitives::Box({2, 2, 2}), Colored("Unlit", {1, 1, 1, 1}));
  for (float distance : {5.0f, 50.0f}) {
    camera->transform().setPosition({0, 0, -distance});
    const Image image = Render();
    int covered = 0;
    for (int x = 0; x < kSize; ++x) covered += !IsBackground(AtScreen(image, x, kSize / 2));
    EXPECT_NEAR(covered, kSize / 2, 1) << "at distance " << distance;
  }
}

TEST_F(RenderTest, AlphaCutoutDiscardsTransparentTexels) {
  // Left half of the texture transparent.
  auto tex = Texture2D::Solid(4, 4, 255, 255, 255, 255);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) tex->image.At(x, y)[3] = 0;
  tex->filter = TextureFilter::Point;
  tex->mipmaps = false;
  auto m = Colored("VRM/MToon", {1, 1, 1, 1});
  m->SetTexture("_MainTex", tex);
  AddMesh("Quad", primitives::Quad(2, 2), m);
  EXPECT_FALSE(IsBackground(AtScreen(Render(), kSize / 2 - 5, kSize / 2)));  // opaque: alpha ignored
  m->EnableKeyword("_ALPHATEST_ON");
  const Image cut = Render();
  EXPECT_TRUE(IsBackground(AtScreen(cut, kSize / 2 - 5, kSize / 2)));
  EXPECT_FALSE(IsBackground(AtScreen(cut, kSize / 2 + 5, kSize / 2)));
}

TEST_F(RenderTest, MToonShadesAwayFromTheLightAndDrawsOutlines) {
  auto m = Colored("VRM/MToon", {1, 1, 1, 1});
  m->SetColor("_ShadeColor", {0.2f, 0.2f, 0.6f, 1});
  m->SetFloat("_ShadeToony", 1);
  AddMesh("Sphere", primitives::Sphere(1, 32, 16), m);
  // Light from the right (shining towards -x): the right side is lit, the left side shaded.
  light->transform().setRotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0)));
  const Image image = Render();
  const uint8_t* lit = AtScreen(image, kSize / 2 + 8, kSize / 2);
  const uint8_t* shaded = AtScreen(image, kSize / 2 - 8, kSize / 2);
  EXPECT_GT(lit[0], 200);
  EXPECT_LT(shaded[0], 120);
  EXPECT_GT(shaded[2], shaded[0]);

  const int plain = CountForeground(image);
  m->EnableKeyword("MTOON_OUTLINE_WIDTH_WORLD");
  m->EnableKeyword("MTOON_OUTLINE_COLOR_FIXED");
  m->SetFloat("_OutlineWidth", 30);  // 30 cm: the silhouette grows from about 18 to 24 pixels
  m->SetColor("_OutlineColor", {1, 0, 0, 1});
  const Image world = Render();
  EXPECT_GT(CountForeground(world), plain + 20);
  // The ring outside the sphere is the outline colour.
  const uint8_t* rim = AtScreen(world, kSize / 2, kSize / 2 + 21);
  EXPECT_GT(rim[0], 200);
  EXPECT_LT(rim[1], 30);
  m->DisableKeyword("MTOON_OUTLINE_WIDTH_WORLD");
  m->EnableKeyword("MTOON_OUTLINE_WIDTH_SCREEN");
  m->SetFloat("_OutlineScaledMaxDistance", 10);
  m->SetFloat("_OutlineWidth", 2);
  EXPECT_GT(CountForeground(Render()), plain + 20);
}

// A texture a material lacks is left out of its program variant, with the value it would give in
// its place: the picture is the same as with a texture of that value, and a texture of another
// value shows.
TEST_F(RenderTest, MissingTexturesDrawAsTheValueTheyStandFor) {
  auto toon = Colored("VRM/MToon", {0.6f, 0.5f, 0.4f, 1});
  toon->SetColor("_ShadeColor", {0.2f, 0.3f, 0.5f, 1});
  toon->SetColor("_RimColor", {0.3f, 0.2f, 0.1f, 1});
  toon->SetFloat("_RimLift", 0.2f);
  toon->SetColor("_EmissionColor", {0.1f, 0.05f, 0, 1});
  toon->EnableKeyword("MTOON_OUTLINE_WIDTH_WORLD");
  toon->EnableKeyword("MTOON_OUTLINE_COLOR_MIXED");
  toon->SetFloat("_OutlineWidth", 20);
  toon->SetColor("_OutlineColor", {0.5f, 0.5f, 1, 1});
  auto standard = Colored("Standard", {0.3f, 0.6f, 0.5f, 1});
  standard->SetColor("_EmissionColor", {0.2f, 0.1f, 0.1f, 1});
  AddMesh("Sphere", primitives::Sphere(0.8f, 32, 16), toon, {-0.8f, 0, 0});
  AddMesh("Quad", primitives::Quad(1, 1), standard, {1.1f, 0, 0});
  light->transform().setRotation(glm::angleAxis(glm::radians(-60.0f), glm::vec3(0, 1, 0)));
  const Image none = Render();

  struct Case {
    Material* material;
    const char* property;
    uint8_t standIn;  // the value of the missing texture: white, black for the sphere-add texture
  };
  const Case cases[] = {{toon.get(), "_MainTex", 255},     {toon.get(), "_ShadeTexture", 255},
                        {toon.get(), "_RimTexture", 255},  {toon.get(), "_SphereAdd", 0},
                        {toon.get(), "_EmissionMap", 255}, {toon.get(), "_OutlineWidthTexture", 255},
                        {standard.get(), "_MainTex", 255}, {standard.get(), "_EmissionMap", 255}};
  for (const Case& c : cases) {
    c.material->SetTexture(c.property, Texture2D::Solid(2, 2, c.standIn, c.standIn, c.standIn, 255));
    EXPECT_TRUE(Render().pixels == none.pixels) << c.property;
    c.material->SetTexture(c.property, Texture2D::Solid(2, 2, 128, 128, 128, 255));
    EXPECT_FALSE(Render().pixels == none.pixels) << c.property;
    c.material->SetTexture(c.property, nullptr);
  }
}

// Skinned fixtures: a column of height 2 with two bones, "Lower" at y = 0 and "Upper" at y = 1;
// vertices above y = 1 follow Upper.
struct SkinnedColumn {
  SkinnedMeshRenderer* renderer;
  Transform* lower;
  Transform* upper;
};

SkinnedColumn MakeColumn(Scene& scene, std::shared_ptr<Material> material) {
  auto mesh = primitives::Column(0.25f, 2, 12, 8);
  mesh->bindPoses = {glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), glm::vec3(0, -1, 0))};
  for (const auto& p : mesh->positions) {
    BoneWeight w;
    w.bone[0] = p.y > 1.01f ? 1 : 0;
    w.weight[0] = 1;
    mesh->boneWeights.push_back(w);
  }
  GameObject& root = scene.CreateGameObject("Skinned");
  root.transform().setPosition({0, -1, 0});
  GameObject& lower = scene.CreateGameObject("Lower", &root.transform());
  GameObject& upper = scene.CreateGameObject("Upper", &lower.transform());
  upper.transform().setLocalPosition({0, 1, 0});
  GameObject& body = scene.CreateGameObject("Body", &root.transform());
  auto& r = body.AddComponent<SkinnedMeshRenderer>();
  r.sharedMesh = mesh;
  r.sharedMaterials = {std::move(material)};
  r.bones = {&lower.transform(), &upper.transform()};
  r.rootBone = &lower.transform();
  return {&r, &lower.transform(), &upper.transform()};
}

TEST_F(RenderTest, MovingABoneMovesItsVerticesInThePicture) {
  SkinnedColumn c = MakeColumn(scene(), Colored("Unlit", {1, 1, 1, 1}));
  camera->targetTexture = target;
  const Image before = Render();
  // Upper-right region empty, upper middle covered.
  const glm::vec3 upperRight = camera->WorldToScreenPoint({0.8f, 0.5f, 0});
  const glm::vec3 upperMiddle = camera->WorldToScreenPoint({0, 0.5f, 0});
  const glm::vec3 lowerMiddle = camera->WorldToScreenPoint({0, -0.5f, 0});
  EXPECT_TRUE(IsBackground(AtScreen(before, int(upperRight.x), int(upperRight.y))));
  EXPECT_FALSE(IsBackground(AtScreen(before, int(upperMiddle.x), int(upperMiddle.y))));

  c.upper->setLocalPosition({0.8f, 1, 0});
  const Image after = Render();
  EXPECT_FALSE(IsBackground(AtScreen(after, int(upperRight.x), int(upperRight.y))));
  EXPECT_TRUE(IsBackground(AtScreen(after, int(upperMiddle.x), int(upperMiddle.y))));
  // The lower half stays.
  EXPECT_FALSE(IsBackground(AtScreen(after, int(lowerMiddle.x), int(lowerMiddle.y))));

  // An empty bone slot holds its vertices at rest in the renderer's frame.
  c.renderer->bones[1] = nullptr;
  const Image empty = Render();
  EXPECT_FALSE(IsBackground(AtScreen(empty, int(upperMiddle.x), int(upperMiddle.y))));
}

TEST_F(RenderTest, BlendShapeAtFullWeightMovesTheVertices) {
  SkinnedColumn c = MakeColumn(scene(), Colored("Unlit", {1, 1, 1, 1}));
  auto& mesh = const_cast<Mesh&>(*c.renderer->sharedMesh);
  BlendShape shape{"Shift", {BlendShapeFrame{100, {}, {}}}};
  shape.frames[0].deltaPositions.assign(mesh.vertexCount(), glm::vec3(0.8f, 0, 0));
  mesh.blendShapes.push_back(shape);
  mesh.MarkChanged();
  camera->targetTexture = target;
  const glm::vec3 right = camera->WorldToScreenPoint({0.8f, -0.5f, 0});
  EXPECT_TRUE(IsBackground(AtScreen(Render(), int(right.x), int(right.y))));
  c.renderer->SetBlendShapeWeight(0, 100);
  EXPECT_FALSE(IsBackground(AtScreen(Render(), int(right.x), int(right.y))));
  ASSERT_TRUE(c.renderer->UpdateSkin());
  EXPECT_NEAR(c.renderer->skinnedPositions()[0].x, mesh.positions[0].x + 0.8f, 1e-5f);
}

TEST_F(RenderTest, CameraWithTargetDrawsAtTheFrameRenderStep) {
  AddMesh("Quad", primitives::Quad(2, 2), Colored("Unlit", {1, 1, 1, 1}));
  camera->targetTexture = target;
  player.Step(1.0f / 60);
  Image image;
  auto read = target->ReadPixels(image);
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(IsBackground(AtScreen(image, kSize / 2, kSize / 2)));
}

// Replaces everything outside a circle of radius 0.5 with transparent black.
class CutOut : public ImageEffect {
 public:
  CutOut() : material(ShaderRegistry::Get("Hidden/CircleOut")) {
    material.SetFloat("_Radius", 0.5f);
    material.SetColor("_Color", Color::Clear());
  }
  void OnRenderImage(RenderTexture& source, RenderTexture& destination) override {
    ++calls;
    Graphics::Blit(source, destination, material);
  }
  Material material;
  int calls = 0;
};

TEST_F(RenderTest, ImageEffectsRunAfterDrawing) {
  camera->backgroundColor = {1, 1, 1, 1};
  auto& effect = camera->gameObject().AddComponent<CutOut>();
  const Image image = Render();
  EXPECT_EQ(effect.calls, 1);
  EXPECT_EQ(image.At(kSize / 2, kSize / 2)[3], 255);  // inside the circle: the picture
  EXPECT_EQ(image.At(1, 1)[3], 0);                     // corners cut out
  effect.setEnabled(false);
  EXPECT_EQ(Render().At(1, 1)[3], 255);
  EXPECT_EQ(effect.calls, 1);
}

TEST_F(RenderTest, BloomChainBrightensAroundBrightPixels) {
  // The bloom chain of the post effects: half and quarter size temporaries.
  AddMesh("Quad", primitives::Quad(0.5f, 0.5f), Colored("Unlit", {1, 1, 1, 1}));
  const Image plain = Render();
  auto made = RenderTexture::Create(kSize, kSize);
  ASSERT_TRUE(made) << made.error();
  std::shared_ptr<RenderTexture> source = *made;
  auto drawn = camera->Render(*source);
  ASSERT_TRUE(drawn) << drawn.error();
  Material bloom(ShaderRegistry::Get("Hidden/Bloom"));
  ASSERT_TRUE(bloom.HasProperty("_Bloom"));
  bloom.SetTexture("_SourceTex", source);
  auto a = RenderTexture::GetTemporary(kSize / 2, kSize / 2, false).value_or(nullptr);
  auto b = RenderTexture::GetTemporary(kSize / 2, kSize / 2, false).value_or(nullptr);
  auto c = RenderTexture::GetTemporary(kSize / 4, kSize / 4, false).value_or(nullptr);
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(Graphics::Blit(*source, *a, bloom, 0));
  EXPECT_TRUE(Graphics::Blit(*a, *b, bloom, 1));
  EXPECT_TRUE(Graphics::Blit(*b, *c, bloom, 1));
  EXPECT_TRUE(Graphics::Blit(*c, *b, bloom, 2));
  EXPECT_TRUE(Graphics::Blit(*b, *a, bloom, 2));
  EXPECT_TRUE(Graphics::Blit(*a, *target, bloom, 3));
  Image bloomed;
  ASSERT_TRUE(target->ReadPixels(bloomed));
  EXPECT_GT(CountForeground(bloomed), CountForeground(plain));
  RenderTexture::ReleaseTemporary(a);
  RenderTexture::ReleaseTemporary(b);
  RenderTexture::ReleaseTemporary(c);
  // Released temporaries are handed out again.
  EXPECT_EQ(RenderTexture::GetTemporary(kSize / 2, kSize / 2, false).value_or(nullptr), a);
}

TEST(RenderTargetTest, RefusesSizesOutsideTheLimit) {
  const int limit = Settings::Current().captureMaxSize;
  struct Case {
    int w, h;
  } cases[] = {{0, 16}, {16, 0}, {-1, 16}, {limit + 1, 16}, {16, limit + 1}, {100000, 100000}};
  for (const Case& c : cases) {
    auto made = RenderTexture::Create(c.w, c.h);
    EXPECT_FALSE(made) << c.w << "x" << c.h;
    EXPECT_NE(made.error().find("refused"), std::string::npos) << made.error();
  }
  auto made = RenderTexture::Create(1, 1);
  EXPECT_TRUE(made && *made) << made.error();
}

TEST(RenderContextTest, NoEglIsOneClearErrorAndTheSceneKeepsRunning) {
  auto made = RenderTexture::Create(16, 16);  // made while rendering works
  ASSERT_TRUE(made) << made.error();
  std::shared_ptr<RenderTexture> target = *made;
  GlContext::SimulateUnavailable(true);
  Debug::Capture log;
  auto refused = RenderTexture::Create(16, 16);
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.error().find("no OpenGL ES 3 context"), std::string::npos) << refused.error();

  Player player;
  auto& camera = player.scene().CreateGameObject("Camera").AddComponent<Camera>();
  auto& r = player.scene().CreateGameObject("Quad").AddComponent<MeshRenderer>();
  r.gameObject().AddComponent<MeshFilter>().sharedMesh = primitives::Quad(1, 1);
  r.sharedMaterials = {std::make_shared<Material>()};
  auto drawn = camera.Render(*target);
  EXPECT_FALSE(drawn);
  EXPECT_NE(drawn.error().find("no OpenGL ES 3 context"), std::string::npos) << drawn.error();
  // A camera that draws every frame reports the failure once, and the frames go on.
  camera.targetTexture = target;
  for (int i = 0; i < 3; ++i) player.Step(1.0f / 60);
  EXPECT_EQ(player.scene().time().frameCount(), 3);
  EXPECT_EQ(log.Count(LogType::Error), 1u);
  EXPECT_TRUE(log.ContainsError("Camera \"Camera\""));
  GlContext::SimulateUnavailable(false);
}

TEST(RenderContextTest, ReportsTheRendererInUse) {
  auto acquired = GlContext::Acquire();
  ASSERT_TRUE(acquired) << acquired.error();
  GlContext* gl = *acquired;
  EXPECT_FALSE(gl->renderer().empty());
  EXPECT_NE(gl->version().find("OpenGL ES 3"), std::string::npos) << gl->version();
}

}  // namespace
}  // namespace engine::test
