#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gltf/GltfDocument.h"

namespace engine {

// Reads accessor data of a checked document (GlbReader's output) into flat arrays, in glTF's frame.
// Integer components of normalized accessors become 0..1 (or -1..1) floats, others their value.
class GltfAccessors {
 public:
  // `components` must match the accessor's type; false with an error text otherwise.
  static bool ReadFloats(const GltfDocument& d, int accessor, int components, std::vector<float>& out,
                         std::string* error);
  // Unsigned integer components (indices, joints).
  static bool ReadUints(const GltfDocument& d, int accessor, int components, std::vector<uint32_t>& out,
                        std::string* error);
};

}  // namespace engine
