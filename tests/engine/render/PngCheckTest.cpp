/*
 * Renders a lit sphere through the fixture, writes it to a temporary folder as PNG, and has both
 * the external pngcheck tool and the engine's own reader confirm the file.
 */
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/render/Png.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/support/TempFolder.h"

namespace engine::test {
namespace {

using PngCheckTest = RenderFixture;

// A rendered picture written as PNG passes the independent checker and reads back the same.
TEST_F(PngCheckTest, RenderedPngPassesPngcheck) {
  AddMesh("Sphere", primitives::Sphere(1, 24, 12), Colored("VRM/MToon", {0.9f, 0.6f, 0.5f, 1}));
  const Image image = Render();
  const avs::testing::TempFolder temp("pngcheck");
  const std::filesystem::path& dir = temp.path();
  const std::string path = (dir / "render.png").string();
  const auto written = WritePng(path, image);
  ASSERT_TRUE(written) << written.error();
  // The path is quoted for the shell and the output discarded, so the exit status alone decides; a
  // machine without pngcheck fails here too.
  const std::string command = "pngcheck -q '" + path + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const auto back = ReadPng(path);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->pixels, image.pixels);
}

}  // namespace
}  // namespace engine::test
