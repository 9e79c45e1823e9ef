#pragma once
#include <memory>
#include <vector>

#include "engine/time/Routine.h"
#include "engine/time/Time.h"

namespace engine {

// Runs the routines of one scene. Routines resume in the order they were started; routines started,
// ended or stopped while others run take effect safely (new ones wait for the next pass).
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time);
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine's first step now. With an owner, the routine ends when the owner is destroyed.
  RoutineHandle Start(Routine routine, const Object* owner = nullptr);
  // Frame pass: routines waiting for the next frame, a condition or a time.
  void ResumeFrame();
  // End-of-frame pass.
  void ResumeEndOfFrame();
  void StopAll();
  size_t running() const;

  const Time& time() const { return time_; }
  // The scheduler whose routine is running now (for the awaitables).
  static RoutineScheduler* current();

 private:
  friend class RoutineHandle;
  bool IsRunning(uint64_t id) const;
  void Stop(uint64_t id);
  void Resume(bool endOfFrame);
  bool Due(const RoutineWait& wait, bool endOfFrame) const;
  void Step(Entry& entry);
  void Sweep();

  const Time& time_;
  std::vector<std::unique_ptr<Entry>> entries_;
  uint64_t nextId_ = 0;
  int depth_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
