#include "engine/render/Png.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <png.h>

#include "engine/core/AtomicFile.h"
#include "engine/core/ReadFile.h"
#include "engine/render/PngEncoder.h"

namespace engine {

namespace {

// Reads the header of the PNG in `data` into `png`; on failure `png` holds nothing to free.
Result<void> BeginRead(png_image& png, const uint8_t* data, size_t size) {
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!data || size == 0 || !png_image_begin_read_from_memory(&png, data, size)) {
    std::string message = std::string("PNG: not a readable PNG: ") + (data && size ? png.message : "no data");
    png_image_free(&png);
    return Fail(std::move(message));
  }
  return {};
}

}  // namespace

Result<void> EncodePng(const Image& image, std::vector<uint8_t>& out) { return PngEncoder().Encode(image, out); }

Result<PngDimensions> PngSize(const uint8_t* data, size_t size) {
  png_image png;
  if (auto begun = BeginRead(png, data, size); !begun) return Fail(begun.error());
  PngDimensions dimensions{int(std::min<png_uint_32>(png.width, INT32_MAX)),
                           int(std::min<png_uint_32>(png.height, INT32_MAX))};
  png_image_free(&png);
  return dimensions;
}

Result<Image> DecodePng(const uint8_t* data, size_t size, int maxSize) {
  png_image png;
  if (auto begun = BeginRead(png, data, size); !begun) return Fail(begun.error());
  if (png.width == 0 || png.height == 0 || png.width > static_cast<png_uint_32>(maxSize) ||
      png.height > static_cast<png_uint_32>(maxSize)) {
    std::string message = "PNG: size " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                          " is outside 1.." + std::to_string(maxSize);
    png_image_free(&png);
    return Fail(std::move(message));
  }
  png.format = PNG_FORMAT_RGBA;
  Image out;
  out.Resize(static_cast<int>(png.width), static_cast<int>(png.height));
  if (!png_image_finish_read(&png, nullptr, out.pixels.data(), 0, nullptr)) {
    std::string message = std::string("PNG: decoding failed: ") + png.message;
    png_image_free(&png);
    return Fail(std::move(message));
  }
  return out;
}

Result<void> WritePng(const std::string& path, const Image& image) {
  std::vector<uint8_t> bytes;
  if (auto encoded = EncodePng(image, bytes); !encoded) return encoded;
  if (auto written = AtomicFile::Write(path, bytes); !written) return Fail("PNG: " + written.error());
  return {};
}

Result<Image> ReadPng(const std::string& path) {
  auto bytes = ReadFile(path);
  if (!bytes) return Fail("PNG: " + bytes.error());
  return DecodePng(bytes->data(), bytes->size());
}

}  // namespace engine
