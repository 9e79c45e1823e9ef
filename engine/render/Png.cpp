/*
 * One-shot PNG calls for callers with a single picture: encoding goes through a temporary
 * PngEncoder, and decoding and size queries through a PngReader opened on the caller's bytes. The
 * path versions wrap the memory versions with AtomicFile and ReadFile. Failures come back as
 * Results, and file errors get the "PNG: " prefix that PngReader's messages already carry.
 */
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
#include "engine/render/PngReader.h"

namespace engine {

Result<void> EncodePng(const Image& image, std::vector<uint8_t>& out) { return PngEncoder().Encode(image, out); }

Result<PngDimensions> PngSize(const uint8_t* data, size_t size) {
  auto reader = PngReader::Open(data, size);
  if (!reader) return Fail(reader.error());
  return reader->dimensions();
}

Result<Image> DecodePng(const uint8_t* data, size_t size, int maxSize) {
  auto reader = PngReader::Open(data, size);
  if (!reader) return Fail(reader.error());
  return reader->Decode(maxSize);
}

Result<void> WritePng(const std::string& path, const Image& image) {
  std::vector<uint8_t> bytes;
  // The picture is encoded fully in memory first, so a failed encoding returns before the path is
  // touched.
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
