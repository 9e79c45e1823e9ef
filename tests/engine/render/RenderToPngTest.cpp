#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "engine/render/PictureWriter.h"
#include "engine/render/Png.h"
#include "engine/render/RenderToPng.h"
#include "engine/render/gl/GpuFence.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/support/TempFolder.h"

namespace engine::test {
namespace {

using RenderDirectiveTest = RenderFixture;

TEST_F(RenderDirectiveTest, WritesTheMainCameraPictureAtTheRequestedSize) {
  AddMesh("Box", primitives::Box({1, 1, 1}), Colored("Standard", {1, 1, 1, 1}));
  const avs::testing::TempFolder temp("render");
  const std::filesystem::path& dir = temp.path();
  const std::string path = (dir / "shot.png").string();
  auto written = RenderToPng(scene(), path, 48, 32);
  ASSERT_TRUE(written) << written.error();
  auto read = ReadPng(path);
  ASSERT_TRUE(read) << read.error();
  Image image = std::move(*read);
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
    auto refused = RenderToPng(scene(), c.path, c.w, c.h);
    EXPECT_FALSE(refused) << c.path;
    EXPECT_NE(refused.error().find(c.why), std::string::npos) << refused.error();
    EXPECT_FALSE(std::filesystem::exists(c.path));
  }
  camera->setEnabled(false);
  auto noCamera = RenderToPng(scene(), path, 16, 16);
  EXPECT_FALSE(noCamera);
  EXPECT_NE(noCamera.error().find("no active camera"), std::string::npos) << noCamera.error();
}

// The file holds the picture as drawn, top row first: the same pixels as a picture read back in
// memory, a box in the upper half at the top of the file.
TEST_F(RenderDirectiveTest, TheFileIsThePictureTopRowFirst) {
  AddMesh("Box", primitives::Box({1, 1, 1}), Colored("Standard", {1, 0.5f, 0.25f, 1}), {0.4f, 0.9f, 0});
  const avs::testing::TempFolder temp("render-rows");
  const std::string path = (temp.path() / "rows.png").string();
  auto written = RenderToPng(scene(), path, 48, 32);
  ASSERT_TRUE(written) << written.error();
  Image drawn;
  auto pictured = RenderPicture(scene(), 48, 32, drawn);
  ASSERT_TRUE(pictured) << pictured.error();
  auto read = ReadPng(path);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->pixels, drawn.pixels);
  auto foreground = [&](int fromRow, int toRow) {
    int n = 0;
    for (int y = fromRow; y < toRow; ++y)
      for (int x = 0; x < read->width; ++x) n += !IsBackground(read->At(x, y));
    return n;
  };
  EXPECT_GT(foreground(0, 16), 0);
  EXPECT_EQ(foreground(16, 32), 0);
}

// Pictures queued from the frame thread are written in order by the writer thread; a job says
// when its file is complete and why it failed, and the reused target follows size changes.
TEST_F(RenderDirectiveTest, QueuedPicturesFinishInOrderWithTheirOutcome) {
  AddMesh("Box", primitives::Box({1, 1, 1}), Colored("Standard", {1, 1, 1, 1}));
  const avs::testing::TempFolder temp("render-async");
  const std::filesystem::path& dir = temp.path();
  struct Case {
    std::string path;
    int w, h;
    bool ok;
  } cases[] = {{(dir / "a.png").string(), 40, 40, true},
               {(dir / "no" / "b.png").string(), 40, 40, false},
               {(dir / "c.png").string(), 24, 56, true},
               {(dir / "d.png").string(), 24, 56, true}};
  std::vector<std::shared_ptr<PictureJob>> jobs;
  for (const Case& c : cases) {
    auto job = RenderToPngAsync(scene(), c.path, c.w, c.h);
    ASSERT_TRUE(job) << job.error();
    jobs.push_back(*job);
  }
  jobs.back()->Wait();
  for (size_t i = 0; i < jobs.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_TRUE(jobs[i]->finished()) << c.path;  // finished in queue order
    const Result<size_t>& outcome = jobs[i]->outcome();
    EXPECT_EQ(outcome.ok(), c.ok) << c.path << ": " << outcome.error();
    EXPECT_EQ(std::filesystem::exists(c.path), c.ok) << c.path;
    if (!c.ok) {
      EXPECT_NE(outcome.error().find("cannot write"), std::string::npos) << outcome.error();
      continue;
    }
    EXPECT_EQ(outcome.value_or(0), std::filesystem::file_size(c.path));
    auto read = ReadPng(c.path);
    ASSERT_TRUE(read) << read.error();
    Image image = std::move(*read);
    EXPECT_EQ(image.width, c.w);
    EXPECT_EQ(image.height, c.h);
    EXPECT_FALSE(IsBackground(image.At(c.w / 2, c.h / 2))) << c.path;
  }
}

// A queued picture is read back after its draw has finished, possibly frames later: what was drawn
// after it (the scene changed, the same target drawn again for the next picture) is not in it.
TEST_F(RenderDirectiveTest, AQueuedPictureShowsTheSceneAsItWasDrawn) {
  MeshRenderer& box = AddMesh("Box", primitives::Box({1, 1, 1}), Colored("Standard", {1, 1, 1, 1}));
  const avs::testing::TempFolder temp("render-later");
  const std::string first = (temp.path() / "first.png").string();
  const std::string second = (temp.path() / "second.png").string();
  auto queued = RenderToPngAsync(scene(), first, 32, 32);
  ASSERT_TRUE(queued) << queued.error();
  std::shared_ptr<PictureJob> drawn = *queued;
  box.gameObject().SetActive(false);
  queued = RenderToPngAsync(scene(), second, 32, 32);
  ASSERT_TRUE(queued) << queued.error();
  std::shared_ptr<PictureJob> empty = *queued;
  empty->Wait();
  ASSERT_TRUE(drawn->outcome() && empty->outcome()) << drawn->outcome().error() << empty->outcome().error();
  auto read = ReadPng(first);
  ASSERT_TRUE(read) << read.error();
  Image image = std::move(*read);
  EXPECT_FALSE(IsBackground(image.At(16, 16)));
  read = ReadPng(second);
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(IsBackground(read->At(16, 16)));
}

// Whoever waits for a picture pumps the writer once a frame, from the frame that drew it on. The
// pumps alone read it back and have it written: the first leaves it (the driver may still be taking
// the draw calls), a later one reads it once the draw is done.
TEST_F(RenderDirectiveTest, PumpsFromFrameToFrameReadAQueuedPictureBack) {
  AddMesh("Box", primitives::Box({1, 1, 1}), Colored("Standard", {1, 1, 1, 1}));
  const avs::testing::TempFolder temp("render-pumped");
  const std::string path = (temp.path() / "pumped.png").string();
  PictureWriter& writer = PictureWriter::Shared();
  auto queued = RenderToPngAsync(scene(), path, 32, 32);
  ASSERT_TRUE(queued) << queued.error();
  const std::shared_ptr<PictureJob> job = *queued;
  writer.Pump();  // the frame of the draw
  if (auto fence = GpuFence::Insert()) fence->Wait();
  for (int frame = 0; frame < 2000 && !job->finished(); ++frame) {
    writer.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(job->finished());
  ASSERT_TRUE(job->outcome()) << job->outcome().error();
  auto read = ReadPng(path);
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(IsBackground(read->At(16, 16)));
}

}  // namespace
}  // namespace engine::test
