#pragma once
#include <cstdint>
#include <vector>

#include "engine/gltf/GltfDocument.h"

namespace engine {

// Writes a GltfDocument as a binary glTF (GLB) file. Buffer 0 becomes the BIN chunk, further
// buffers and embedded images become base64 data URIs. The bytes depend only on the document
// (JSON keys sorted, fixed number formatting, zero/space padding), so the same document always
// gives the same file. Values equal to glTF's defaults are left out, and numbers that are exactly
// floats are written with the fewest digits that read back as the same float.
class GlbWriter {
 public:
  static std::vector<uint8_t> Write(const GltfDocument& document);
  // The JSON chunk alone (tests, diagnostics).
  static nlohmann::json ToJson(const GltfDocument& document);
};

}  // namespace engine
