#pragma once
#include <cstdint>
#include <vector>

namespace engine {

// An 8-bit RGBA picture in memory, rows top first (row 0 is the top of the picture, as in PNG).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes

  // Resizes to w x h (reusing the buffer's capacity); contents are unspecified afterwards.
  void Resize(int w, int h) {
    width = w;
    height = h;
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  }
  // Pixel (x, y) with y counted from the top; no bounds check.
  const uint8_t* At(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
  uint8_t* At(int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

}  // namespace engine
