/*
 * Decodes an animated WebP from its first frame on and copies chosen full-canvas frames into a
 * grid, which is saved as a PNG. Frames come out strictly in order, so one pass fills the cells
 * left to right and top to bottom. Failures after the decoder exists are kept in a result until it
 * has been deleted.
 */
#include "engine/render/WebpContactSheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <webp/demux.h>

#include "engine/core/ReadFile.h"
#include "engine/render/Image.h"
#include "engine/render/Png.h"

namespace engine {

namespace {

constexpr int kColumns = 4, kRows = 2, kCells = kColumns * kRows;

}  // namespace

Result<void> WriteWebpContactSheet(const std::string& webpPath, const std::string& sheetPath) {
  auto bytes = ReadFile(webpPath);
  if (!bytes) return Fail(bytes.error());
  // This points into the bytes read above, which must outlive the decoder.
  WebPData data{bytes->data(), bytes->size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return Fail("WebP decoder version mismatch");
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return Fail(webpPath + " is not a WebP picture");
  WebPAnimInfo info;
  // The size limit also bounds the sheet, to 32768 x 16384 pixels at most.
  bool ok = WebPAnimDecoderGetInfo(decoder, &info) && info.frame_count > 0 && info.canvas_width > 0 &&
            info.canvas_height > 0 && info.canvas_width <= 8192 && info.canvas_height <= 8192;
  Image sheet;
  Result<void> drawn;
  if (ok) {
    const int w = static_cast<int>(info.canvas_width), h = static_cast<int>(info.canvas_height);
    const int frames = static_cast<int>(info.frame_count);
    sheet.Resize(w * kColumns, h * kRows);
    std::fill(sheet.pixels.begin(), sheet.pixels.end(), uint8_t{0});
    int cell = 0;
    for (int i = 0; ok && cell < kCells && WebPAnimDecoderHasMoreFrames(decoder); ++i) {
      uint8_t* pixels = nullptr;
      int timestamp = 0;
      ok = WebPAnimDecoderGetNext(decoder, &pixels, &timestamp);
      // Cell c shows frame round(c * (frames - 1) / (cells - 1)); a short film repeats frames.
      while (ok && cell < kCells &&
             i == static_cast<int>(std::lround(static_cast<double>(cell) * (frames - 1) / (kCells - 1)))) {
        // Cell 5 is column 1 of row 1, so its corner is at (w, h).
        const int x0 = (cell % kColumns) * w, y0 = (cell / kColumns) * h;
        for (int y = 0; y < h; ++y)
          std::memcpy(sheet.At(x0, y0 + y), pixels + static_cast<size_t>(y) * w * 4, static_cast<size_t>(w) * 4);
        ++cell;
      }
    }
    if (!ok) drawn = Fail(webpPath + ": a frame does not decode");
  } else {
    drawn = Fail(webpPath + ": no frames or an unusable size");
  }
  WebPAnimDecoderDelete(decoder);
  if (!drawn) return drawn;
  return WritePng(sheetPath, sheet);
}

}  // namespace engine
