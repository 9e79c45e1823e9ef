#pragma once
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/render/Image.h"
#include "engine/render/PictureJob.h"

namespace engine {

class Scene;

// Pictures of the scene's main camera (see Camera::Main): the avatar-host directive
// "#render PATH WIDTH HEIGHT", and captures. Sizes must be 1..Settings::Current().captureMaxSize.
// The off-screen target is kept and reused while the requested size stays the same. The camera is
// drawn with its own target swapped for the picture's, so screen-size queries made during the draw
// (and image effects) see the picture's size; it gets its target back in every case.

// Draws one WIDTH x HEIGHT picture into `out` (rows top first, capacity reused). A failure when the
// size is refused, there is no camera or rendering is unavailable (no EGL).
Result<void> RenderPicture(Scene& scene, int width, int height, Image& out);

// Draws on the calling (frame) thread and queues the picture with the PictureWriter while the draw
// may still be in progress: it is read back once drawn (PictureWriter::Pump from a later frame, or
// when the job is waited for), then encoded and written atomically on the writer's thread. A
// failure when the picture could not be drawn; otherwise the job reports whether the file was
// written.
Result<std::shared_ptr<PictureJob>> RenderToPngAsync(Scene& scene, const std::string& path, int width, int height);

// The same, waiting for the file: a failure when anything above failed or the file cannot be
// written (no file is left behind then).
Result<void> RenderToPng(Scene& scene, const std::string& path, int width, int height);

}  // namespace engine
