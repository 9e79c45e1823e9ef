#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Result.h"
#include "engine/gltf/GltfDocument.h"

namespace engine {

// Reads accessor data of a checked document (GlbReader's output) into flat arrays, in glTF's frame.
// Integer components of normalized accessors become 0..1 (or -1..1) floats, others their value.
class GltfAccessors {
 public:
  // `components` must match the accessor's type; the read fails otherwise.
  static Result<std::vector<float>> ReadFloats(const GltfDocument& d, int accessor, int components);
  // The accessor's element count, after the checks a read makes.
  static Result<uint64_t> Count(const GltfDocument& d, int accessor, int components);
  // ReadFloats into `out`, which holds Count() x components floats (a read fails otherwise).
  static Result<void> ReadFloats(const GltfDocument& d, int accessor, int components, std::span<float> out);
  // Unsigned integer components (indices, joints).
  static Result<std::vector<uint32_t>> ReadUints(const GltfDocument& d, int accessor, int components);
};

}  // namespace engine
