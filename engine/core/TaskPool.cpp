#include "engine/core/TaskPool.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace engine {

namespace {

// The parts of one ForEach; shared with the helper jobs, which may run after the call returned.
struct Parts {
  const std::function<void(size_t)>* part = nullptr;  // valid while a part is unfinished
  size_t count = 0;
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable allEnded;
  size_t ended = 0;

  // Takes parts until none is left.
  void Take() {
    for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      (*part)(i);
      std::lock_guard lock(mutex);
      if (++ended == count) allEnded.notify_all();
    }
  }
};

}  // namespace

TaskPool::TaskPool(size_t threads) : size_(std::max<size_t>(1, threads)) {}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

size_t TaskPool::ThreadsForMachine(size_t most) {
  const size_t cores = std::thread::hardware_concurrency();  // 0 when unknown
  return std::clamp<size_t>(cores > 1 ? cores - 1 : 0, 2, std::max<size_t>(2, most));
}

void TaskPool::Submit(std::function<void()> job) { Queue(std::move(job), false); }
void TaskPool::SubmitFirst(std::function<void()> job) { Queue(std::move(job), true); }

void TaskPool::Queue(std::function<void()> job, bool first) {
  {
    std::lock_guard lock(mutex_);
    if (first)
      queue_.push_front(std::move(job));
    else
      queue_.push_back(std::move(job));
    // While stopping (a job's ForEach) the threads left take it, or its caller does the work.
    if (threads_.size() < size_ && !stopping_) threads_.emplace_back([this] { Run(); });
  }
  wake_.notify_one();
}

void TaskPool::ForEach(size_t count, const std::function<void(size_t)>& part) {
  if (count == 0) return;
  if (count == 1) {
    part(0);
    return;
  }
  auto parts = std::make_shared<Parts>();
  parts->part = &part;
  parts->count = count;
  for (size_t i = 1; i < std::min(count, size_ + 1); ++i) Queue([parts] { parts->Take(); }, true);
  parts->Take();
  std::unique_lock lock(parts->mutex);
  parts->allEnded.wait(lock, [&] { return parts->ended == count; });
}

void TaskPool::Run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}

}  // namespace engine
