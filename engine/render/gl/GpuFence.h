#pragma once
#include <memory>

namespace engine {

// A fence in the GL command stream: whether everything issued before it has been carried out. A
// software rasteriser works on its own threads, so a draw can still be in progress long after the
// calls that issued it returned. The context's thread only.
class GpuFence {
 public:
  // After every command issued so far, which are flushed so that they start. Null when GL fails.
  // With the driver's command thread (GlContext) it waits for that thread to take every command
  // issued so far, so right after a long draw it blocks: Flush then, and insert from a later frame.
  static std::unique_ptr<GpuFence> Insert();
  // Starts every command issued so far without waiting for anything.
  static void Flush();
  ~GpuFence();
  GpuFence(const GpuFence&) = delete;
  GpuFence& operator=(const GpuFence&) = delete;

  // Never blocks.
  bool Passed() const;
  // Blocks until passed.
  void Wait() const;

 private:
  GpuFence() = default;
  void* sync_ = nullptr;  // GLsync
};

}  // namespace engine
