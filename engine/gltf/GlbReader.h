#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/Result.h"
#include "engine/gltf/GltfDocument.h"

namespace engine {

// Reads a binary glTF (GLB) file into a checked GltfDocument. Outside input: every length, index
// and byte range is checked before use, nothing is read from the file system, and a bad file gives
// a failure whose message names the offending element (for example
// "GLB: accessors[2] range 0..4096 exceeds bufferViews[1] (2048 bytes)").
class GlbReader {
 public:
  struct Options {
    // Largest JSON chunk and its nesting depth.
    uint64_t maxJsonBytes = 16ull * 1024 * 1024;
    int maxJsonDepth = 64;
    // Largest accessor without a buffer view (all zeros), in bytes.
    uint64_t maxZeroAccessorBytes = 16ull * 1024 * 1024;
  };

  static Result<GltfDocument> Read(std::span<const uint8_t> bytes);
  static Result<GltfDocument> Read(std::span<const uint8_t> bytes, const Options& options);
  // The same checks on a document built in memory (the writer's input, tests).
  static Result<void> Validate(const GltfDocument& document);
};

}  // namespace engine
