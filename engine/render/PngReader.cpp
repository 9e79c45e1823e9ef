/*
 * Reads PNGs through libpng's simplified png_image interface in two steps: Open parses the header,
 * and Decode later finishes the same read into RGBA pixels. The png_image sits in a heap-allocated
 * State, so its address stays the same when a reader is moved.
 */
#include "engine/render/PngReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <png.h>

namespace engine {

struct PngReader::State {
  png_image png;
  // Releases what a read that was never finished still holds; after a finished one there is
  // nothing left to free.
  ~State() { png_image_free(&png); }
};

PngReader::PngReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
PngReader::PngReader(PngReader&&) noexcept = default;
PngReader& PngReader::operator=(PngReader&&) noexcept = default;
PngReader::~PngReader() = default;

Result<PngReader> PngReader::Open(const uint8_t* data, size_t size) {
  auto state = std::make_unique<State>();
  png_image& png = state->png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!data || size == 0 || !png_image_begin_read_from_memory(&png, data, size))
    return Fail(std::string("PNG: not a readable PNG: ") + (data && size ? png.message : "no data"));
  return PngReader(std::move(state));
}

PngDimensions PngReader::dimensions() const {
  const png_image& png = state_->png;
  return {int(std::min<png_uint_32>(png.width, INT32_MAX)), int(std::min<png_uint_32>(png.height, INT32_MAX))};
}

Result<Image> PngReader::Decode(int maxSize) {
  png_image& png = state_->png;
  // Finishing a read, successfully or not, makes libpng free and clear `opaque`, so null means
  // Decode has already run. A refusal for size returns earlier and leaves the reader usable.
  if (!png.opaque) return Fail("PNG: already decoded");
  if (png.width == 0 || png.height == 0 || png.width > static_cast<png_uint_32>(maxSize) ||
      png.height > static_cast<png_uint_32>(maxSize))
    return Fail("PNG: size " + std::to_string(png.width) + "x" + std::to_string(png.height) + " is outside 1.." +
                std::to_string(maxSize));
  png.format = PNG_FORMAT_RGBA;
  Image out;
  out.Resize(static_cast<int>(png.width), static_cast<int>(png.height));
  // The null background is allowed because the output keeps its alpha; the zero stride means
  // tightly packed rows, top first.
  if (!png_image_finish_read(&png, nullptr, out.pixels.data(), 0, nullptr))
    return Fail(std::string("PNG: decoding failed: ") + png.message);
  return out;
}

}  // namespace engine
