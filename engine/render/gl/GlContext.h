#pragma once
#include <string>

#include "engine/core/Result.h"

namespace engine {

// The process's one OpenGL ES 3.0 context, made through EGL. Headless first: the surfaceless platform
// (EGL_MESA_platform_surfaceless), then a device platform (EGL_EXT_platform_device), then the default
// display; no window or display server is needed. All rendering happens on the engine's main thread
// with this context current.
//
// Lifetime: made on first use and kept until the process ends (GPU objects of assets are released
// into it at any time). When no display or context can be had, every Acquire fails with the same
// clear error text, logged once; the rest of the engine keeps running.
class GlContext {
 public:
  // The context, made current; a failure when rendering is unavailable.
  static Result<GlContext*> Acquire();
  // Whether a context exists already (never tries to make one).
  static bool Exists();

  // Tests: make every Acquire fail as if no EGL display existed (true), or behave normally (false).
  // The environment variable AVS_RENDER_NO_EGL=1 has the same effect for whole programs.
  static void SimulateUnavailable(bool unavailable);

  // GL_RENDERER and GL_VERSION of the context, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  const std::string& renderer() const { return renderer_; }
  const std::string& version() const { return version_; }
  // Which EGL platform served: "surfaceless", "device" or "default".
  const std::string& platform() const { return platform_; }
  int maxTextureSize() const { return maxTextureSize_; }

  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

 private:
  GlContext() = default;
  Result<void> Create();

  void* display_ = nullptr;
  void* context_ = nullptr;
  std::string renderer_;
  std::string version_;
  std::string platform_;
  int maxTextureSize_ = 0;
};

}  // namespace engine
