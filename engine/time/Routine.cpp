/*
 * Passes control between nested coroutines and builds the waits they suspend on. Awaiting a child
 * makes it the entry's current coroutine, and its end hands that place back to the parent, so the
 * scheduler resumes the innermost one directly. Waits take their starting frame or deadline from
 * the scheduler running at that moment.
 */
#include "engine/time/Routine.h"

#include <exception>

#include "engine/log/Debug.h"
#include "engine/time/RoutineScheduler.h"

namespace engine {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    // The address can be turned back into a Handle because await_suspend stored a handle of this
    // same promise type.
    if (p.entry) p.entry->current = Handle::from_address(p.continuation.address());
    return p.continuation;
  }
  // The outermost routine only marks its entry; its frame stays suspended until the scheduler's
  // Sweep destroys it.
  if (p.entry) p.entry->done = true;
  return std::noop_coroutine();
}

// The exception stops here. The coroutine still reaches its final suspend, so an awaiting parent
// carries on as after a normal end.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Debug::LogError(std::string("Routine: ended by an exception: ") + e.what());
  } catch (...) {
    Debug::LogError("Routine: ended by an exception");
  }
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
  promise_type& child = handle_.promise();
  child.continuation = parent;
  child.entry = parent.promise().entry;
  if (child.entry) child.entry->current = handle_;
  return handle_;
}

namespace {

detail::WaitAwaiter Make(RoutineWait::Kind kind) {
  RoutineWait wait;
  wait.kind = kind;
  if (auto* s = RoutineScheduler::current()) wait.frame = s->time().frameCount();
  return {std::move(wait), false};
}

}  // namespace

detail::WaitAwaiter NextFrame() { return Make(RoutineWait::Kind::NextFrame); }
detail::WaitAwaiter EndOfFrame() { return Make(RoutineWait::Kind::EndOfFrame); }

detail::WaitAwaiter WaitUntil(std::function<bool()> predicate) {
  detail::WaitAwaiter a = Make(RoutineWait::Kind::Until);
  // A predicate that already holds makes the awaiter ready, and the routine continues without
  // suspending.
  a.ready = predicate();
  a.wait.predicate = std::move(predicate);
  return a;
}

detail::WaitAwaiter WaitSeconds(double seconds) {
  detail::WaitAwaiter a = Make(RoutineWait::Kind::Seconds);
  // At scene time 10, a wait of 2 seconds is due once the clock reads 12 or more.
  if (auto* s = RoutineScheduler::current()) a.wait.until = s->time().time() + seconds;
  return a;
}

detail::WaitAwaiter WaitSecondsRealtime(double seconds) {
  detail::WaitAwaiter a = Make(RoutineWait::Kind::Seconds);
  a.wait.realtime = true;
  if (auto* s = RoutineScheduler::current()) a.wait.until = s->time().realtimeSinceStartup() + seconds;
  return a;
}

// The liveness token is tested before the scheduler pointer is used; a default-made handle has an
// expired token and reports false.
bool RoutineHandle::running() const { return !alive_.expired() && scheduler_->IsRunning(id_); }

void RoutineHandle::Stop() {
  if (!alive_.expired()) scheduler_->Stop(id_);
}

}  // namespace engine
