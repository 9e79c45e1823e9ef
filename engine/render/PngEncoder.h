#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Result.h"
#include "engine/render/Image.h"

namespace engine {

// Encodes 8-bit RGBA pictures as PNG, several row strips at once. Each strip is filtered ("up",
// the row above taken from the picture itself) and deflated at zlib's fastest level on its own
// thread, and ends on a byte boundary (a sync flush) without history from the strip before, so
// the strips join into one zlib stream whose checksum is combined from theirs. Settings chosen for
// speed: a screenshot is written once and read rarely.
//
// An encoder keeps its compression state and buffers from picture to picture, so pictures of a
// steady size allocate little once warm. One encoder encodes one picture at a time; separate
// encoders may run at once (they share the worker threads).
class PngEncoder {
 public:
  struct Options {
    int maxStrips = 8;  // strips compressed at once (this thread and up to 7 workers)
    int minRows = 64;   // fewer rows than this per strip are not worth a thread
  };

  PngEncoder();
  explicit PngEncoder(Options options);
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // Encodes `image` into `out` (replacing its contents, reusing its capacity). With `bottomUp`
  // the image's rows are taken bottom first (as a GL read-back gives them).
  Result<void> Encode(const Image& image, std::vector<uint8_t>& out, bool bottomUp = false);

 private:
  struct Strip;

  Options options_;
  std::vector<std::unique_ptr<Strip>> strips_;
};

}  // namespace engine
