/*
 * Owns the running routines and resumes those whose wait is over. Start and both resume passes
 * raise a depth counter while routine code runs; meanwhile stopping only sets a flag, and the
 * entry list is cleaned by Sweep once the depth is back at zero. An owner's destruction is noticed
 * through its liveness record, which is checked before resuming and when sweeping.
 */
#include "engine/time/RoutineScheduler.h"

#include <algorithm>

namespace engine {
namespace {
thread_local RoutineScheduler* currentScheduler = nullptr;

// Restores the previous scheduler on exit, so a routine started from inside another leaves the
// outer one's scheduler current.
struct CurrentScope {
  RoutineScheduler* previous;
  explicit CurrentScope(RoutineScheduler* s) : previous(currentScheduler) { currentScheduler = s; }
  ~CurrentScope() { currentScheduler = previous; }
};
}  // namespace

RoutineScheduler::RoutineScheduler(const Time& time) : time_(time) {}

RoutineScheduler::~RoutineScheduler() {
  // Handles expire before any frame is destroyed, so a destructor that uses one does not call into
  // a scheduler being torn down.
  alive_.reset();
  StopAll();
}

RoutineScheduler* RoutineScheduler::current() { return currentScheduler; }

RoutineHandle RoutineScheduler::Start(Routine routine, const Object* owner) {
  auto entry = std::make_unique<Entry>();
  entry->root = routine.release();
  if (!entry->root) return {};
  entry->current = entry->root;
  entry->id = ++nextId_;
  if (owner) {
    entry->owner = owner->liveness();
    entry->hasOwner = true;
  }
  entry->root.promise().entry = entry.get();
  Entry& e = *entry;
  entries_.push_back(std::move(entry));
  const uint64_t id = e.id;
  {
    CurrentScope scope(this);
    ++depth_;
    Step(e);  // `e` stays valid: entries are only erased by Sweep at depth 0
    --depth_;
  }
  if (depth_ == 0) Sweep();
  return RoutineHandle(this, id, alive_);
}

void RoutineScheduler::ResumeFrame() { Resume(false); }
void RoutineScheduler::ResumeEndOfFrame() { Resume(true); }

bool RoutineScheduler::Due(const RoutineWait& wait, bool endOfFrame) const {
  using K = RoutineWait::Kind;
  if (endOfFrame) return wait.kind == K::EndOfFrame;
  switch (wait.kind) {
    // A wait begun on frame 7 is due from frame 8, so a routine started earlier in a frame is not
    // resumed by that same frame's pass.
    case K::NextFrame: return time_.frameCount() > wait.frame;
    case K::Until: return time_.frameCount() > wait.frame && wait.predicate && wait.predicate();
    case K::Seconds:
      return (wait.realtime ? time_.realtimeSinceStartup() : time_.time()) >= wait.until;
    default: return false;
  }
}

void RoutineScheduler::Resume(bool endOfFrame) {
  CurrentScope scope(this);
  ++depth_;
  // Entries added during the pass lie beyond this count and wait for the next one. The list may
  // reallocate meanwhile, but each Entry sits in its own allocation, so `e` stays valid.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    Entry& e = *entries_[i];
    if (e.done || e.stopped) continue;
    if (e.hasOwner && !e.owner->object) {
      e.stopped = true;
      continue;
    }
    if (Due(e.current.promise().wait, endOfFrame)) Step(e);
  }
  --depth_;
  if (depth_ == 0) Sweep();
}

void RoutineScheduler::Step(Entry& e) {
  Routine::Handle h = e.current;
  // Cleared before resuming, because the coroutine may store its next wait during the call; an
  // empty wait is not due in either pass.
  h.promise().wait = RoutineWait{};
  h.resume();
}

void RoutineScheduler::Sweep() {
  // Destroying a frame may run destructors that start or stop routines: collect first.
  std::vector<std::unique_ptr<Entry>> finished;
  for (auto& e : entries_)
    if (e->done || e->stopped || (e->hasOwner && !e->owner->object)) finished.push_back(std::move(e));
  // Moved-out entries are null now; erasing them keeps the others in starting order.
  std::erase(entries_, nullptr);
  // The raised depth keeps a Stop or Start made by a destructor from sweeping again inside this
  // loop.
  ++depth_;
  // Destroying the outermost frame also destroys a child it is awaiting, since the Routine object
  // living in that frame owns the child's.
  for (auto& e : finished) e->root.destroy();
  --depth_;
}

void RoutineScheduler::StopAll() {
  for (auto& e : entries_) e->stopped = true;
  if (depth_ == 0) Sweep();
}

size_t RoutineScheduler::running() const {
  return std::count_if(entries_.begin(), entries_.end(), [](const auto& e) {
    return !e->done && !e->stopped && !(e->hasOwner && !e->owner->object);
  });
}

// An id that was already swept is not found and counts as ended.
bool RoutineScheduler::IsRunning(uint64_t id) const {
  for (const auto& e : entries_)
    if (e->id == id) return !e->done && !e->stopped && !(e->hasOwner && !e->owner->object);
  return false;
}

void RoutineScheduler::Stop(uint64_t id) {
  // A routine that stops itself runs on to its next suspension; its frame is destroyed by a later
  // sweep.
  for (auto& e : entries_)
    if (e->id == id) e->stopped = true;
  if (depth_ == 0) Sweep();
}

}  // namespace engine
