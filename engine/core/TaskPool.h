#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// A few worker threads for work that must not hold up the frame (file reads and writes, hashing,
// decryption, parsing). Jobs start in the order they were queued; a job shares nothing with the
// engine thread but what it captured, and hands its result back through its owner (WebClient
// delivers task completions from its Poll). The threads start with the first job.
class TaskPool {
 public:
  explicit TaskPool(size_t threads = 2);
  // Runs the jobs already queued to their end, then stops the threads.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // A pool size for this machine: one thread per core but one (the frame's), at least 2 and at
  // most `most`.
  static size_t ThreadsForMachine(size_t most);

  size_t size() const { return size_; }

  void Submit(std::function<void()> job);
  // Queues `job` ahead of the jobs already queued.
  void SubmitFirst(std::function<void()> job);

  // Runs part(0) .. part(count - 1), taken in index order by the calling thread and by those of the
  // pool's threads that are free (helping ahead of the jobs queued before), and returns when every
  // part has ended. A job of this pool may
  // call it: the caller itself runs every part no other thread has taken, so it never waits for a
  // part still queued behind other jobs.
  void ForEach(size_t count, const std::function<void(size_t)>& part);

 private:
  void Queue(std::function<void()> job, bool first);
  void Run();

  const size_t size_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace engine
