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

namespace engine {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// libpng reports errors by longjmp; the message is kept for the caller.
void OnError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The libpng calls, apart from any C++ object (an error longjmps back to the setjmp here).
bool WriteRows(png_structp png, png_infop info, int width, int height, png_bytep* rows, std::vector<uint8_t>* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // One pass, tuned for speed: a screenshot is written once and read rarely. The "up" filter
  // and zlib's fastest level keep most of the size gain of the default settings at a fraction
  // of their time on rendered pictures (flat backgrounds, smooth shading).
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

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

Result<void> EncodePng(const Image& image, std::vector<uint8_t>& out) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return Fail("PNG: image has no pixels or a wrong buffer size");
  out.clear();
  std::string message;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    if (png) png_destroy_write_struct(&png, nullptr);
    return Fail("PNG: encoding failed: out of memory");
  }
  std::vector<png_bytep> rows(static_cast<size_t>(image.height));
  const size_t stride = static_cast<size_t>(image.width) * 4;
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(image.pixels.data() + y * stride);
  const bool written = WriteRows(png, info, image.width, image.height, rows.data(), &out);
  png_destroy_write_struct(&png, &info);
  if (!written) return Fail("PNG: encoding failed: " + message);
  return {};
}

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
