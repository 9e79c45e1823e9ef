#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "engine/render/Png.h"
#include "engine/render/PngEncoder.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

// Smooth shading with noise on top, so every strip has both long matches and literals.
Image Picture(int w, int h, unsigned seed) {
  std::mt19937 random(seed);
  Image image;
  image.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = image.At(x, y);
      const bool noisy = (x / 7 + y / 5) % 3 == 0;
      p[0] = static_cast<uint8_t>(x * 3 + (noisy ? random() : 0));
      p[1] = static_cast<uint8_t>(y * 5);
      p[2] = static_cast<uint8_t>(noisy ? random() : 128);
      p[3] = static_cast<uint8_t>(255 - (x + y) % 7);
    }
  return image;
}

struct Chunks {
  int idat = 0;
  std::vector<uint8_t> stream;  // the IDAT contents joined
};

Chunks ReadChunks(const std::vector<uint8_t>& png) {
  Chunks out;
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT") {
      ++out.idat;
      out.stream.insert(out.stream.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
    }
    at += length + 12;
  }
  return out;
}

// A picture cut into strips compressed apart comes back exactly, through libpng and through zlib
// (one stream, its checksum right), and passes the independent checker; one encoder serves every
// size in turn, so state left from a larger picture would show.
TEST(PngEncoderTest, StripsJoinIntoOneValidStream) {
  struct Case {
    int width, height, maxStrips, minRows, strips;
  };
  const Case cases[] = {
      {333, 257, 8, 64, 4},  // the default split, a width that is a multiple of nothing
      {1, 1, 4, 1, 1},       // one pixel
      {97, 1, 4, 1, 1},      // one row
      {13, 3, 4, 1, 3},      // fewer rows than strips
      {31, 17, 4, 1, 4},     // rows that do not share out evenly
      {2, 40, 12, 1, 12},    // more strips than worker threads
      {1024, 200, 8, 64, 3},
  };
  std::map<std::pair<int, int>, std::unique_ptr<PngEncoder>> encoders;  // one per options, reused
  const avs::testing::TempFolder temp("png-strips");
  std::vector<uint8_t> bytes;
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in up to " + std::to_string(c.maxStrips) +
                 " strips");
    auto& encoder = encoders[{c.maxStrips, c.minRows}];
    if (!encoder) encoder = std::make_unique<PngEncoder>(PngEncoder::Options{c.maxStrips, c.minRows});
    const Image image = Picture(c.width, c.height, seed++);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass reuses the warm state
      const auto encoded = encoder->Encode(image, bytes);
      ASSERT_TRUE(encoded) << encoded.error();
      const Chunks chunks = ReadChunks(bytes);
      EXPECT_EQ(chunks.idat, c.strips);
      std::vector<uint8_t> raw(static_cast<size_t>(c.height) * (static_cast<size_t>(c.width) * 4 + 1));
      uLongf rawSize = raw.size();
      EXPECT_EQ(uncompress(raw.data(), &rawSize, chunks.stream.data(), chunks.stream.size()), Z_OK);
      EXPECT_EQ(rawSize, raw.size());
      const auto back = DecodePng(bytes.data(), bytes.size());
      ASSERT_TRUE(back) << back.error();
      EXPECT_EQ(back->width, c.width);
      EXPECT_EQ(back->height, c.height);
      EXPECT_EQ(back->pixels, image.pixels);
    }
    // The same picture held bottom row first, as a GL read-back gives it, encodes to the same file.
    Image flipped = image;
    for (int y = 0; y < c.height; ++y) std::copy_n(image.At(0, y), c.width * 4, flipped.At(0, c.height - 1 - y));
    std::vector<uint8_t> fromFlipped;
    ASSERT_TRUE(encoder->Encode(flipped, fromFlipped, true));
    EXPECT_EQ(fromFlipped, bytes);
    const std::string path = (temp / "strips.png").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string command = "pngcheck -q '" + path + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
}

}  // namespace
}  // namespace engine
