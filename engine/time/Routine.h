#pragma once
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class RoutineScheduler;

// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind { None, NextFrame, EndOfFrame, Until, Seconds, Child } kind = Kind::None;
  int64_t frame = 0;            // frame on which the wait began
  double until = 0;             // Seconds: scene time to reach
  bool realtime = false;        // Seconds: unscaled time
  std::function<bool()> predicate;
};

// A routine: a C++20 coroutine driven by the scene's scheduler. Its first step runs inside the call
// that starts it; it can then `co_await NextFrame()`, `WaitUntil(pred)`, `WaitSeconds(s)`,
// `EndOfFrame()`, or another Routine (which runs as part of this one).
class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    RoutineWait wait;
    std::coroutine_handle<> continuation;  // the routine awaiting this one
    struct Entry* entry = nullptr;         // the scheduler record this routine runs under
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = o.handle_;
      o.handle_ = nullptr;
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  // Awaiting another routine runs it at once, inside this one, until it ends.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
  void await_resume() const noexcept {}

 private:
  friend class RoutineScheduler;
  Handle release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }
  Handle handle_;
};

// One running routine as the scheduler sees it.
struct Entry {
  Routine::Handle root;      // outermost coroutine (owned)
  Routine::Handle current;   // innermost coroutine now suspended
  std::shared_ptr<Liveness> owner;  // the routine ends when this object is destroyed
  bool hasOwner = false;
  bool done = false;
  bool stopped = false;
  uint64_t id = 0;
};

namespace detail {
struct WaitAwaiter {
  RoutineWait wait;
  bool ready;
  bool await_ready() const noexcept { return ready; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Awaitables. They read the scene's clocks through the scheduler that runs the routine.
detail::WaitAwaiter NextFrame();
detail::WaitAwaiter EndOfFrame();
// Ready at once when the predicate already holds; otherwise tested once per frame.
detail::WaitAwaiter WaitUntil(std::function<bool()> predicate);
detail::WaitAwaiter WaitSeconds(double seconds);
detail::WaitAwaiter WaitSecondsRealtime(double seconds);

// Handle to a started routine: test whether it still runs, or stop it.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(RoutineScheduler* scheduler, uint64_t id, std::weak_ptr<bool> schedulerAlive)
      : scheduler_(scheduler), id_(id), alive_(std::move(schedulerAlive)) {}
  bool running() const;
  void Stop();

 private:
  RoutineScheduler* scheduler_ = nullptr;
  uint64_t id_ = 0;
  std::weak_ptr<bool> alive_;
};

}  // namespace engine
