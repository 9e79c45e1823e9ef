#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

// The whole of a regular file, read at once (the one whole-file reader; AtomicFile writes). A
// failure names the path: missing, not a regular file, or unreadable.
Result<std::vector<uint8_t>> ReadFile(const std::filesystem::path& path);

}  // namespace engine
