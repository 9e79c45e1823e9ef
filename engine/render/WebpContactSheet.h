#pragma once
#include <string>

#include "engine/core/Result.h"

namespace engine {

// Writes a PNG contact sheet of an animated WebP: 8 evenly spaced frames (the first and the last
// among them), 4 across and 2 down, each at the animation's size. For a still WebP every cell shows
// its one picture. A failure when the file cannot be read or decoded or the sheet not written.
Result<void> WriteWebpContactSheet(const std::string& webpPath, const std::string& sheetPath);

}  // namespace engine
