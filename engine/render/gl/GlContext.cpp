#include "engine/render/gl/GlContext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include "engine/log/Debug.h"

namespace engine {

namespace {

bool simulatedUnavailable = false;

bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

std::string EglErrorText(EGLint code) {
  switch (code) {
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "EGL error 0x%04x", code);
      return text;
    }
  }
}

struct Candidate {
  EGLDisplay display;
  const char* platform;
};

// Displays to try, best first: surfaceless, each EGL device, the default display.
std::vector<Candidate> CandidateDisplays() {
  std::vector<Candidate> out;
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay && HasExtension(client, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d != EGL_NO_DISPLAY) out.push_back({d, "surfaceless"});
  }
  auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  if (getPlatformDisplay && queryDevices && HasExtension(client, "EGL_EXT_platform_device")) {
    EGLDeviceEXT devices[8];
    EGLint count = 0;
    if (queryDevices(8, devices, &count))
      for (EGLint i = 0; i < count; ++i) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
        if (d != EGL_NO_DISPLAY) out.push_back({d, "device"});
      }
  }
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (d != EGL_NO_DISPLAY) out.push_back({d, "default"});
  return out;
}

// Tries one display: initialise, pick an ES 3 config (or none where configless contexts are
// allowed), make an ES 3.0 context current without a surface.
Result<EGLContext> TryDisplay(EGLDisplay display) {
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return Fail("eglInitialize: " + EglErrorText(eglGetError()));
  // Each failure reads EGL's error before eglTerminate resets it.
  auto giveUp = [display](std::string why) {
    eglTerminate(display);
    return Fail(std::move(why));
  };
  const char* ext = eglQueryString(display, EGL_EXTENSIONS);
  if (!HasExtension(ext, "EGL_KHR_surfaceless_context")) return giveUp("no EGL_KHR_surfaceless_context");
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return giveUp("eglBindAPI: " + EglErrorText(eglGetError()));
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (!eglChooseConfig(display, configAttribs, &config, 1, &configs) || configs < 1) {
    if (!HasExtension(ext, "EGL_KHR_no_config_context")) return giveUp("no OpenGL ES 3 config");
    config = nullptr;  // EGL_NO_CONFIG_KHR
  }
  const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext c = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  if (c == EGL_NO_CONTEXT) return giveUp("eglCreateContext (OpenGL ES 3.0): " + EglErrorText(eglGetError()));
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) {
    std::string why = "eglMakeCurrent: " + EglErrorText(eglGetError());
    eglDestroyContext(display, c);
    return giveUp(std::move(why));
  }
  return c;
}

// The software rasteriser takes its binning memory in small blocks during every draw and frees
// them once the picture is done. With glibc's default policy the freed top of the heap goes back
// to the kernel each time, and the next draw faults it in again, page by page: about 1,600 page
// faults and several milliseconds of the frame thread per 1024 x 1024 picture. The process keeps up
// to 64 MiB of freed heap instead. A GPU driver draws into memory of its own, so the allocator is
// left as it is there.
void KeepHeapForSoftwareRasteriser(const std::string& renderer) {
#if defined(__GLIBC__)
  if (renderer.find("llvmpipe") == std::string::npos && renderer.find("softpipe") == std::string::npos) return;
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#else
  (void)renderer;
#endif
}

// Mesa's drivers can take GL calls on a thread of their own: a call that returns nothing then
// returns once queued, and the driver's work on it runs beside the caller. On the software
// rasteriser that work is the vertex processing, triangle setup and binning of every draw, about
// 6 ms of a 1024 x 1024 avatar picture, which would otherwise block the frame thread. It is a
// driver option, read from the environment when a display is initialised, so it is set there
// before the first one, unless the user has chosen a value. Other drivers do not read it. A GL call
// that returns something waits for the queue to drain, so the picture path leaves those to a later
// frame (PendingReadBack, DrawPass).
void UseDriverCommandThread() { setenv("mesa_glthread", "true", 0); }

// The software rasteriser shares every flushed part of a picture among its threads, one per core
// the process may run on by default, and each part ends only when every one of those threads has
// woken for it and finished. A 1024 x 1024 avatar picture does not keep more than about 8 of them
// busy; on a machine with more cores, shared with other work, the part then waits for whichever
// thread of the rest was last to get a core, and the same picture takes 12 ms or twice that. Above 8
// cores the rasteriser keeps to 8 threads, unless the user has chosen a number. Other drivers do not
// read it.
void CapRasteriserThreads() {
#if defined(__linux__)
  constexpr int kRasteriserThreads = 8;
  if (std::getenv("LP_NUM_THREADS")) return;
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) != 0 || CPU_COUNT(&cores) <= kRasteriserThreads) return;
  setenv("LP_NUM_THREADS", std::to_string(kRasteriserThreads).c_str(), 0);
#endif
}

struct State {
  GlContext* context = nullptr;
  bool tried = false;
  std::string error;
};

// Never destroyed: GPU objects held by statics are released at exit and still ask for it.
State& TheState() {
  static State* state = new State();
  return *state;
}

}  // namespace

Result<void> GlContext::Create() {
  UseDriverCommandThread();
  CapRasteriserThreads();
  std::string reasons;
  for (const Candidate& c : CandidateDisplays()) {
    auto context = TryDisplay(c.display);
    if (context) {
      display_ = c.display;
      context_ = *context;
      platform_ = c.platform;
      auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return std::string(s ? reinterpret_cast<const char*>(s) : "");
      };
      renderer_ = text(GL_RENDERER);
      version_ = text(GL_VERSION);
      glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
      KeepHeapForSoftwareRasteriser(renderer_);
      return {};
    }
    reasons += std::string(reasons.empty() ? "" : "; ") + c.platform + ": " + context.error();
  }
  return Fail("Render: no OpenGL ES 3 context available (" +
              (reasons.empty() ? std::string("no EGL display") : reasons) + "); rendering is disabled");
}

Result<GlContext*> GlContext::Acquire() {
  State& s = TheState();
  const char* env = std::getenv("AVS_RENDER_NO_EGL");
  if (simulatedUnavailable || (env && std::strcmp(env, "1") == 0))
    return Fail("Render: no OpenGL ES 3 context available (EGL disabled for this run); rendering is disabled");
  if (!s.tried) {
    s.tried = true;
    auto* context = new GlContext();  // kept for the life of the process
    if (auto made = context->Create()) {
      s.context = context;
      Debug::Log("Render: OpenGL ES context on the " + context->platform_ + " platform: " + context->renderer_ +
                 ", " + context->version_);
    } else {
      delete context;
      s.error = made.error();
      Debug::LogError(s.error);
    }
  }
  if (!s.context) return Fail(s.error);
  // Keep the context current (another library may have changed it).
  if (eglGetCurrentContext() != s.context->context_)
    eglMakeCurrent(s.context->display_, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context->context_);
  return s.context;
}

bool GlContext::Exists() { return TheState().context != nullptr; }

void GlContext::SimulateUnavailable(bool unavailable) { simulatedUnavailable = unavailable; }

}  // namespace engine
