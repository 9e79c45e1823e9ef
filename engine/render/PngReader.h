#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/Result.h"
#include "engine/render/Image.h"
#include "engine/render/Png.h"

namespace engine {

// A PNG in memory with its header read, so that its size can be checked before it is decoded
// without reading the header twice. The data must outlive the reader. Outside data: a damaged file
// is an error, never a crash.
class PngReader {
 public:
  // Reads the header; fails when the data does not start as a PNG.
  static Result<PngReader> Open(const uint8_t* data, size_t size);

  PngReader(PngReader&&) noexcept;
  PngReader& operator=(PngReader&&) noexcept;
  ~PngReader();

  // The width and height the header states.
  PngDimensions dimensions() const;
  // Decodes any PNG (palette, grey, 16-bit, interlaced, with or without alpha) into 8-bit RGBA,
  // once. Pictures wider or taller than `maxSize` are refused.
  Result<Image> Decode(int maxSize);

 private:
  struct State;
  explicit PngReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace engine
