/*
 * Tests PNG encoding, decoding and file writing against generated gradients and a small set of
 * stored pictures. Round trips compare whole pixel buffers, the stored files cover colour layouts
 * other than RGBA, and damaged or oversized input must come back as an error value with a message.
 * The writing test reuses one path in a temporary folder, so its later steps depend on the earlier
 * ones.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/render/Png.h"
#include "engine/render/Texture2D.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

// Red follows x and green follows y, so swapped axes or reversed rows change the picture. Alpha
// varies as well, which exposes any loss in partly transparent pixels.
Image Gradient(int w, int h) {
  Image image;
  image.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = image.At(x, y);
      // The max keeps a picture one pixel wide from dividing by zero. A width of 3 gives 0, 127
      // and 255.
      p[0] = static_cast<uint8_t>(x * 255 / std::max(w - 1, 1));
      p[1] = static_cast<uint8_t>(y * 255 / std::max(h - 1, 1));
      p[2] = static_cast<uint8_t>((x * 7 + y * 13) & 0xff);
      p[3] = static_cast<uint8_t>(255 - (x + y) % 256);
    }
  return image;
}

TEST(PngTest, RoundTripKeepsEveryByteAndTheRowOrder) {
  for (auto [w, h] : {std::pair{1, 1}, {3, 7}, {64, 32}}) {
    const Image image = Gradient(w, h);
    std::vector<uint8_t> bytes;
    const auto encoded = EncodePng(image, bytes);
    ASSERT_TRUE(encoded) << encoded.error();
    const auto back = DecodePng(bytes.data(), bytes.size());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->width, w);
    EXPECT_EQ(back->height, h);
    EXPECT_EQ(back->pixels, image.pixels);
  }
}

TEST(PngTest, EveryColourTypeDecodesToRgba8) {
  // Without the environment variable, the stored pictures are looked up relative to the working
  // directory.
  const std::string dir = std::string(std::getenv("AVS_SOURCE_DIR") ? std::getenv("AVS_SOURCE_DIR") : ".") +
                          "/tests/engine/render/corpus/png_decode/";
  // Results are 8-bit RGBA whatever the file holds: missing alpha becomes 255, grey is repeated in
  // all three colours, and palette entries are resolved with their own alpha.
  struct Case {
    const char* file;
    int x;
    uint8_t rgba[4];
  } cases[] = {
      {"rgba_1x1.png", 0, {0x10, 0x20, 0x30, 0x40}},  {"rgb_3x2.png", 1, {3, 4, 5, 255}},
      {"palette_4x1.png", 0, {255, 0, 0, 0x80}},      {"palette_4x1.png", 3, {255, 255, 255, 255}},
      {"grey16_2x2.png", 1, {255, 255, 255, 255}},    {"grey16_2x2.png", 0, {0, 0, 0, 255}},
      {"grey_alpha_2x1.png", 1, {0x20, 0x20, 0x20, 0}},
  };
  for (const Case& c : cases) {
    const auto image = ReadPng(dir + c.file);
    ASSERT_TRUE(image) << image.error();
    const uint8_t* p = image->At(c.x, 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(p[k], c.rgba[k]) << c.file << " pixel " << c.x << " channel " << k;
  }
}

TEST(PngTest, DamagedInputIsAnErrorNotACrash) {
  const Image image = Gradient(16, 16);
  std::vector<uint8_t> good;
  ASSERT_TRUE(EncodePng(image, good));
  std::vector<std::vector<uint8_t>> bad = {{}, {'n', 'o', 't', ' ', 'p', 'n', 'g'}};
  // Cut after the 8-byte signature, after the header chunk (8 + 25 = 33), in the middle, and one
  // byte into the chunk before the 12-byte end chunk.
  for (size_t n : {size_t(8), size_t(33), good.size() / 2, good.size() - 13}) bad.emplace_back(good.begin(), good.begin() + n);
  std::vector<uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0xff;  // data CRC mismatch
  bad.push_back(flipped);
  for (const auto& bytes : bad) {
    const auto out = DecodePng(bytes.data(), bytes.size());
    EXPECT_FALSE(out) << bytes.size() << " bytes";
    EXPECT_FALSE(out.error().empty());
  }
  // The last argument limits the size to 8, below the picture's 16.
  const auto large = DecodePng(good.data(), good.size(), 8);  // larger than allowed
  EXPECT_FALSE(large);
  EXPECT_NE(large.error().find("outside"), std::string::npos) << large.error();
  EXPECT_FALSE(Texture2D::FromPng(good.data(), 20));
  auto texture = Texture2D::FromPng(good.data(), good.size());
  ASSERT_TRUE(texture) << texture.error();
  EXPECT_NE(*texture, nullptr);
}

TEST(PngTest, WriteReplacesTheFileAndReportsUnwritablePaths) {
  const avs::testing::TempFolder temp("png");
  const std::filesystem::path& dir = temp.path();
  const std::string path = (dir / "out.png").string();
  // The second picture goes over the first; the width of 8 read back shows which one remained.
  for (const Image& image : {Gradient(4, 4), Gradient(8, 2)}) {
    const auto written = WritePng(path, image);
    ASSERT_TRUE(written) << written.error();
  }
  const auto back = ReadPng(path);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->width, 8);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // The parent folder does not exist, so the file cannot be created.
  const auto missing = WritePng((dir / "missing" / "out.png").string(), Gradient(4, 4));
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error().find("cannot write"), std::string::npos) << missing.error();
  EXPECT_FALSE(WritePng(path, Image{}));
  // A device or pipe at the path is the host's mistake, never replaced by a picture.
  const std::string pipe = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A plain open of a pipe for writing waits for a reader, and there is none here, so the refusal
  // has to come before such an open or the test would hang.
  const auto piped = WritePng(pipe, Gradient(4, 4));
  EXPECT_FALSE(piped);
  EXPECT_NE(piped.error().find("not a regular file"), std::string::npos) << piped.error();
  EXPECT_EQ(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
}

}  // namespace
}  // namespace engine
