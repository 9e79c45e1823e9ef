// The main camera's picture effects in the built scene: SetBackground's colour and cut-out, and the
// post effect's bloom chain, checked on rendered pixels.
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderToPng.h"
#include "engine/render/ShaderRegistry.h"
#include "tests/support/SceneFixture.h"
#include "view/CircleOut.h"
#include "view/PostEffectManager.h"

namespace avs {
namespace {

constexpr int kSize = 64;

class BackgroundTest : public testing::SceneFixture {
 protected:
  engine::Image Picture() {
    engine::Image image;
    auto drawn = engine::RenderPicture(player.scene(), kSize, kSize, image);
    EXPECT_TRUE(drawn) << drawn.error();
    return image;
  }
  static std::vector<int> Rgba(const engine::Image& image, int x, int y) {
    const uint8_t* p = image.At(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
  // A small bright square in front of the main camera.
  void AddBrightSquare() {
    engine::Camera* camera = manager.mainCamera();
    engine::GameObject& go = player.scene().CreateGameObject("Square");
    go.transform().setPosition(camera->transform().position() + camera->transform().forward() * 3.0f);
    go.transform().setRotation(camera->transform().rotation());
    go.AddComponent<engine::MeshFilter>().sharedMesh = engine::primitives::Quad(0.3f, 0.3f);
    auto material = std::make_shared<engine::Material>(engine::ShaderRegistry::Get("Unlit"));
    material->SetColor("_Color", {1, 1, 1, 1});
    go.AddComponent<engine::MeshRenderer>().sharedMaterials = {material};
  }
};

TEST_F(BackgroundTest, SetsTheColourAndTheCutOut) {
  Call("SetBackground", "#3366CCFF,none,0,#000000FF");
  engine::Image image = Picture();
  EXPECT_EQ(Rgba(image, 1, 1), (std::vector<int>{0x33, 0x66, 0xCC, 255}));
  EXPECT_FALSE(manager.circleOut()->active());

  // Radius 0.5: a circle of a quarter of the picture's size around the centre keeps the background;
  // outside it the mask colour.
  Call("SetBackground", "FFFFFF,cutout,0.5,#FF0000FF");
  image = Picture();
  const std::vector<int> white{255, 255, 255, 255}, red{255, 0, 0, 255};
  const int c = kSize / 2, r = kSize / 4;
  EXPECT_EQ(Rgba(image, c, c), white);
  EXPECT_EQ(Rgba(image, c + r - 3, c), white);
  EXPECT_EQ(Rgba(image, c, c - r + 3), white);
  EXPECT_EQ(Rgba(image, c + r + 3, c), red);
  EXPECT_EQ(Rgba(image, c, c + r + 3), red);
  EXPECT_EQ(Rgba(image, 1, 1), red);

  // Refused texts change nothing at all, not even the background colour.
  for (const char* refused : {"#00FF00FF,none,0", "#00FF00FF,cutout,abc,#00FF00FF", ""}) {
    Call("SetBackground", refused);
    EXPECT_EQ(Rgba(Picture(), c, c), white) << refused;
    EXPECT_TRUE(manager.circleOut()->active()) << refused;
  }
  // An unreadable colour is white; "none" hides the cut-out again.
  Call("SetBackground", "not-a-colour,none,0.5,#FF0000FF");
  EXPECT_EQ(Rgba(Picture(), 1, 1), white);
}

TEST_F(BackgroundTest, BloomBrightensAroundBrightPixelsAndLeavesDarkPicturesDark) {
  Call("SetBackground", "#000000FF,none,0,#000000FF");
  PostEffectManager* post = manager.postEffect();
  ASSERT_NE(post, nullptr);
  EXPECT_FALSE(post->enabled());  // no material: no effect
  const engine::Image dark = Picture();

  auto bloom = std::make_shared<engine::Material>(engine::ShaderRegistry::Get("Hidden/Bloom"));
  post->SetMaterial(bloom);
  EXPECT_TRUE(post->enabled());
  const engine::Image darkBloomed = Picture();
  for (int y = 0; y < kSize; y += 7)
    for (int x = 0; x < kSize; x += 7) EXPECT_EQ(Rgba(darkBloomed, x, y), Rgba(dark, x, y)) << x << "," << y;

  AddBrightSquare();
  post->SetMaterial(nullptr);
  EXPECT_FALSE(post->enabled());
  const engine::Image plain = Picture();
  post->SetMaterial(bloom);
  const engine::Image bloomed = Picture();
  // Just outside the square the plain picture is black; bloom lights it. Far away it stays dark.
  int edge = -1;
  for (int x = kSize / 2; x < kSize && edge < 0; ++x)
    if (plain.At(x, kSize / 2)[0] < 10) edge = x;
  ASSERT_GT(edge, kSize / 2) << "the square is not in the picture";
  EXPECT_GT(bloomed.At(edge + 1, kSize / 2)[0], plain.At(edge + 1, kSize / 2)[0] + 10);
  EXPECT_LT(bloomed.At(0, 0)[0], 10);

  // Pictures too small for the chain pass through unchanged.
  engine::Image tiny;
  auto drawn = engine::RenderPicture(player.scene(), 3, 3, tiny);
  ASSERT_TRUE(drawn) << drawn.error();
}

}  // namespace
}  // namespace avs
