#pragma once
#include <string>

namespace engine {

class Scene;

// Draws the scene's main camera (see Camera::Main) once into a WIDTH x HEIGHT off-screen target and
// writes it as an 8-bit RGBA PNG at PATH, replacing any file (the avatar-host directive
// "#render PATH WIDTH HEIGHT", and captures). Sizes must be 1..Settings::Current().captureMaxSize.
// False with `error` filled when the size is refused, there is no camera, rendering is unavailable
// (no EGL) or the file cannot be written; the scene is left as it was in every case.
bool RenderToPng(Scene& scene, const std::string& path, int width, int height, std::string* error);

}  // namespace engine
