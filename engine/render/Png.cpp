#include "engine/render/Png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <png.h>

#include "engine/core/AtomicFile.h"

namespace engine {

bool EncodePng(const Image& image, std::vector<uint8_t>& out, std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    if (error) *error = "PNG: image has no pixels or a wrong buffer size";
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  png.flags = PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t size = 0;
  // First call sizes the output; a second one fills it.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) {
    if (error) *error = std::string("PNG: encoding failed: ") + png.message;
    png_image_free(&png);
    return false;
  }
  out.resize(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
    if (error) *error = std::string("PNG: encoding failed: ") + png.message;
    png_image_free(&png);
    return false;
  }
  out.resize(size);
  return true;
}

bool DecodePng(const uint8_t* data, size_t size, Image& out, std::string* error, int maxSize) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!data || size == 0 || !png_image_begin_read_from_memory(&png, data, size)) {
    if (error) *error = std::string("PNG: not a readable PNG: ") + (data && size ? png.message : "no data");
    png_image_free(&png);
    return false;
  }
  if (png.width == 0 || png.height == 0 || png.width > static_cast<png_uint_32>(maxSize) ||
      png.height > static_cast<png_uint_32>(maxSize)) {
    if (error)
      *error = "PNG: size " + std::to_string(png.width) + "x" + std::to_string(png.height) + " is outside 1.." +
               std::to_string(maxSize);
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  out.Resize(static_cast<int>(png.width), static_cast<int>(png.height));
  if (!png_image_finish_read(&png, nullptr, out.pixels.data(), 0, nullptr)) {
    if (error) *error = std::string("PNG: decoding failed: ") + png.message;
    png_image_free(&png);
    out.Resize(0, 0);
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!EncodePng(image, bytes, error)) return false;
  if (!AtomicFile::Write(path, bytes, error)) {
    if (error) *error = "PNG: " + *error;
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, Image& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "PNG: cannot read " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodePng(bytes.data(), bytes.size(), out, error);
}

}  // namespace engine
