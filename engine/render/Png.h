#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "engine/render/Image.h"

// PNG encoding and decoding through libpng. Pictures are 8-bit RGBA, rows top first.
namespace engine {

// A picture's width and height as its PNG header states them.
struct PngDimensions {
  int width = 0;
  int height = 0;
};

// Encodes `image` as an 8-bit RGBA PNG into `out` (replacing its contents, reusing its capacity),
// with a PngEncoder of its own (keep one to reuse its state from picture to picture).
Result<void> EncodePng(const Image& image, std::vector<uint8_t>& out);
// Decodes any PNG (palette, grey, 16-bit, interlaced, with or without alpha) into 8-bit RGBA.
// Outside data: a damaged or oversized file is an error, never a crash. Pictures wider or taller
// than `maxSize` are refused.
Result<Image> DecodePng(const uint8_t* data, size_t size, int maxSize = 8192);
// The picture's width and height from its header, without decoding it. A failure when the data
// does not start as a PNG.
Result<PngDimensions> PngSize(const uint8_t* data, size_t size);
// Encodes and writes to `path` (replacing any file there).
Result<void> WritePng(const std::string& path, const Image& image);
Result<Image> ReadPng(const std::string& path);

}  // namespace engine
