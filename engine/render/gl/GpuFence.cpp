/*
 * Wraps a GL sync object so that callers can poll for, or block on, the completion of earlier
 * commands.
 */
#include "engine/render/gl/GpuFence.h"

#include <GLES3/gl3.h>

namespace engine {

std::unique_ptr<GpuFence> GpuFence::Insert() {
  GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (!sync) return nullptr;
  glFlush();
  std::unique_ptr<GpuFence> fence(new GpuFence());
  fence->sync_ = sync;
  return fence;
}

void GpuFence::Flush() { glFlush(); }

GpuFence::~GpuFence() { glDeleteSync(static_cast<GLsync>(sync_)); }

bool GpuFence::Passed() const {
  const GLenum state = glClientWaitSync(static_cast<GLsync>(sync_), 0, 0);
  // A failed wait counts as passed, so a caller that polls does not wait forever.
  return state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED || state == GL_WAIT_FAILED;
}

void GpuFence::Wait() const {
  for (;;) {
    // Waits in slices of 100 ms until the state is something other than a timeout.
    const GLenum state = glClientWaitSync(static_cast<GLsync>(sync_), GL_SYNC_FLUSH_COMMANDS_BIT, 100'000'000);
    if (state != GL_TIMEOUT_EXPIRED) return;  // passed, or failed (the read that follows reports it)
  }
}

}  // namespace engine
