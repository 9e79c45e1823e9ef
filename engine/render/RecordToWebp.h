#pragma once
#include <functional>
#include <string>

#include "engine/core/Result.h"

namespace engine {

class Scene;

// The avatar-host directive "#record PATH WIDTH HEIGHT FRAMES [SHEET]": runs FRAMES frames (each
// through `stepFrame`), draws the main camera after each into a WIDTH x HEIGHT picture and writes
// them as one looping animated WebP at PATH, every frame shown for `frameTime` seconds. With SHEET,
// also a PNG contact sheet of 8 evenly spaced frames (4 by 2). Sizes as for #render; FRAMES
// 1..36000. A failure when anything fails; the frames run either way unless the size or count is
// refused up front.
Result<void> RecordToWebp(Scene& scene, const std::function<void()>& stepFrame, float frameTime,
                          const std::string& path, int width, int height, int frames, const std::string& sheetPath);

}  // namespace engine
