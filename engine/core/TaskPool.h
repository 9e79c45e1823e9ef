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

  void Submit(std::function<void()> job);

 private:
  void Run();

  const size_t size_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace engine
