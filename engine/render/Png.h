#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Image.h"

// PNG encoding and decoding through libpng. Pictures are 8-bit RGBA, rows top first.
namespace engine {

// Encodes `image` as an 8-bit RGBA PNG into `out` (replacing its contents, reusing its capacity).
bool EncodePng(const Image& image, std::vector<uint8_t>& out, std::string* error);
// Decodes any PNG (palette, grey, 16-bit, interlaced, with or without alpha) into 8-bit RGBA.
// Outside data: a damaged or oversized file is an error, never a crash. Pictures wider or taller
// than `maxSize` are refused.
bool DecodePng(const uint8_t* data, size_t size, Image& out, std::string* error, int maxSize = 8192);
// The picture's width and height from its header, without decoding it. False (with `error`) when
// the data does not start as a PNG.
bool PngSize(const uint8_t* data, size_t size, int& width, int& height, std::string* error);
// Encodes and writes to `path` (replacing any file there).
bool WritePng(const std::string& path, const Image& image, std::string* error);
bool ReadPng(const std::string& path, Image& out, std::string* error);

}  // namespace engine
