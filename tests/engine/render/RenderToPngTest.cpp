#include <filesystem>

#include <gtest/gtest.h>

#include "engine/render/Png.h"
#include "engine/render/RenderToPng.h"
#include "tests/engine/render/RenderFixture.h"

namespace engine::test {
namespace {

using RenderDirectiveTest = RenderFixture;

TEST_F(RenderDirectiveTest, WritesTheMainCameraPictureAtTheRequestedSize) {
  AddMesh("Box", primitives::Box({1, 1, 1}), Colored("Standard", {1, 1, 1, 1}));
  const auto dir = std::filesystem::temp_directory_path() / ("avs_render_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "shot.png").string();
  std::string error;
  ASSERT_TRUE(RenderToPng(scene(), path, 48, 32, &error)) << error;
  Image image;
  ASSERT_TRUE(ReadPng(path, image, &error)) << error;
  EXPECT_EQ(image.width, 48);
  EXPECT_EQ(image.height, 32);
  EXPECT_FALSE(IsBackground(image.At(24, 16)));
  EXPECT_TRUE(IsBackground(image.At(1, 1)));
  EXPECT_EQ(camera->targetTexture, nullptr);  // the camera's own target is given back

  // Refused and failing requests leave no file and say why.
  struct Case {
    std::string path;
    int w, h;
    const char* why;
  } cases[] = {{(dir / "zero.png").string(), 0, 32, "refused"},
               {(dir / "huge.png").string(), 100000, 100000, "refused"},
               {(dir / "missing" / "x.png").string(), 16, 16, "cannot write"}};
  for (const Case& c : cases) {
    EXPECT_FALSE(RenderToPng(scene(), c.path, c.w, c.h, &error)) << c.path;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(c.path));
  }
  camera->setEnabled(false);
  EXPECT_FALSE(RenderToPng(scene(), path, 16, 16, &error));
  EXPECT_NE(error.find("no active camera"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine::test
