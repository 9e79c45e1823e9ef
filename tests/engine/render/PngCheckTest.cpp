#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/render/Png.h"
#include "tests/engine/render/RenderFixture.h"

namespace engine::test {
namespace {

using PngCheckTest = RenderFixture;

// A rendered picture written as PNG passes the independent checker and reads back the same.
TEST_F(PngCheckTest, RenderedPngPassesPngcheck) {
  AddMesh("Sphere", primitives::Sphere(1, 24, 12), Colored("VRM/MToon", {0.9f, 0.6f, 0.5f, 1}));
  const Image image = Render();
  const auto dir = std::filesystem::temp_directory_path() / ("avs_pngcheck_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "render.png").string();
  std::string error;
  ASSERT_TRUE(WritePng(path, image, &error)) << error;
  const std::string command = "pngcheck -q '" + path + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  Image back;
  ASSERT_TRUE(ReadPng(path, back, &error)) << error;
  EXPECT_EQ(back.pixels, image.pixels);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine::test
