// PNG decoding of outside data (textures inside bundles and glTF files).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto image = engine::DecodePng(data, size, 1024)) {
    // A decoded picture is whole: re-encoding it must work.
    std::vector<uint8_t> bytes;
    if (!engine::EncodePng(*image, bytes)) __builtin_trap();
  }
  return 0;
}
