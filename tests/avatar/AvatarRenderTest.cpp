// The sample avatar, loaded from the generated catalogue over loopback HTTP, rendered headless.
#include <cstdlib>

#include "engine/anim/HumanoidBoneMap.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Png.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderToPng.h"
#include "tests/support/CatalogueFixture.h"

using namespace avs;
namespace fs = std::filesystem;

namespace {

// Draws the player's scene to a PNG under root and decodes that file again, so the tests judge the
// pixels that reached the disk.
class AvatarRenderTest : public avs::testing::SampleAvatarFixture {
 protected:
  // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value. A
  // failed read therefore returns a default Image and the caller carries on.
  engine::Image Render(const std::string& name) {
    const std::string path = (root / name).string();
    auto drawn = RenderToPng(player.scene(), path, 512, 512);
    EXPECT_TRUE(drawn) << drawn.error();
    auto read = engine::ReadPng(path);
    EXPECT_TRUE(read) << read.error();
    engine::Image image = read ? std::move(*read) : engine::Image{};
    return image;
  }
};

// Compares only the first three bytes of each pixel, so a difference in a fourth would go
// unnoticed.
bool Same(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

}  // namespace

TEST_F(AvatarRenderTest, TheAvatarIsVisibleAndItsMouthOpensOnlyTheFace) {
  const engine::Image before = Render("avatar.png");
  ASSERT_EQ(before.width, 512);
  const uint8_t* background = before.At(2, 2);
  // Inside the avatar's middle column many pixels differ from the background; the far corners do not.
  int covered = 0;
  // Each differing row adds 1; of the 320 rows sampled, more than 150 must differ.
  for (int y = 100; y < 420; ++y) covered += !Same(before.At(256, y), background);
  EXPECT_GT(covered, 150);
  for (int x : {5, 506})
    for (int y : {5, 250, 506}) EXPECT_TRUE(Same(before.At(x, y), background)) << x << "," << y;

  // Open the mouth fully.
  int changedRenderers = 0;
  for (auto* r : player.scene().FindObjectsOfType<engine::SkinnedMeshRenderer>()) {
    if (!r->sharedMesh) continue;
    const int index = r->sharedMesh->GetBlendShapeIndex("Mouth.a");
    if (index < 0) continue;
    r->SetBlendShapeWeight(index, 100);
    ++changedRenderers;
  }
  // Without this, a model lacking the shape would make the picture comparison meaningless.
  ASSERT_GT(changedRenderers, 0);
  const engine::Image after = Render("mouth.png");
  // The bounds start inverted so the first changed pixel sets both. If nothing changes, the spread
  // is -1 - 512 = -513 and passes both row limits, so the check on changed must catch that case.
  int minY = 512, maxY = -1, changed = 0;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x)
      if (!Same(before.At(x, y), after.At(x, y))) {
        ++changed;
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  EXPECT_GT(changed, 0);
  EXPECT_LT(maxY - minY, 80) << "changes spread from row " << minY << " to " << maxY;  // the face only
  EXPECT_LT(maxY, 256);  // in the upper half, where the head is
}

TEST_F(AvatarRenderTest, TheSampleSkeletonHasEveryRequiredHumanoidBone) {
  std::shared_ptr<engine::Asset> asset;
  std::string error;
  manager.assetLoader()->Load(
      "avatar_f_model", "humanoid.json", avs::AssetKind::Object, [&](std::shared_ptr<engine::Asset> a) { asset = a; },
      [&](const std::string& e) { error = e; });
  // Waits for either callback, so a failed load also ends the wait.
  ASSERT_TRUE(RunUntil([&] { return asset || !error.empty(); }));
  // Gives null for a failed load and for an asset of another type; error is empty in the latter
  // case.
  auto map = std::dynamic_pointer_cast<engine::HumanoidBoneMap>(asset);
  ASSERT_NE(map, nullptr) << error;
  std::vector<std::string> problems;
  const auto bones = map->Resolve(manager.avatar()->current()->transform(), &problems);
  // The streamed message is evaluated only on failure, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_TRUE(engine::HumanoidBoneMap::MissingRequired(bones).empty());
}
