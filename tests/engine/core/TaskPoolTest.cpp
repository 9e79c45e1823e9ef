#include <atomic>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/TaskPool.h"

namespace engine {
namespace {

// Every part runs once, on the caller and the free threads, and the call returns only when all have
// ended; called from jobs of the same pool it still ends, whether the other threads are held by jobs
// of their own or call ForEach at the same time (a caller never waits for a part left queued).
TEST(TaskPool, ForEachRunsEveryPartOnceAndEndsFromInsideItsOwnJobs) {
  TaskPool pool(3);
  struct Case {
    const char* name;
    size_t callers;  // jobs calling ForEach at once
    size_t held;     // jobs holding a thread until the calls have ended
  };
  for (const Case& c : {Case{"one caller, free threads", 1, 0}, Case{"one caller, every other thread held", 1, 2},
                        Case{"every thread a caller", 3, 0}}) {
    SCOPED_TRACE(c.name);
    constexpr size_t kParts = 64;
    std::vector<std::vector<std::atomic<int>>> runs(c.callers);
    for (auto& counts : runs) counts = std::vector<std::atomic<int>>(kParts);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::promise<void>> holding(c.held);
    for (auto& started : holding)
      pool.Submit([&started, released] {
        started.set_value();
        released.wait();
      });
    for (auto& started : holding) started.get_future().wait();

    std::vector<std::promise<std::set<std::thread::id>>> ended(c.callers);
    for (size_t i = 0; i < c.callers; ++i)
      pool.Submit([&, i] {
        std::mutex mutex;
        std::set<std::thread::id> threads;
        pool.ForEach(kParts, [&](size_t part) {
          runs[i][part].fetch_add(1);
          std::lock_guard lock(mutex);
          threads.insert(std::this_thread::get_id());
        });
        for (size_t part = 0; part < kParts; ++part) EXPECT_EQ(runs[i][part].load(), 1) << part;
        ended[i].set_value(std::move(threads));
      });
    for (auto& end : ended) {
      auto future = end.get_future();
      if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "ForEach waited for its queued parts";
        continue;
      }
      EXPECT_GE(future.get().size(), 1u);
    }
    release.set_value();  // the held threads then take what is still queued
  }
}

TEST(TaskPool, ForEachFromAnotherThreadSpreadsOverThePool) {
  TaskPool pool(2);
  std::atomic<int> sum{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::atomic<int> waiting{0};
  // The first three parts wait for one another, so they can only end on three threads at once.
  pool.ForEach(10, [&](size_t part) {
    if (part < 3) {
      if (waiting.fetch_add(1) == 2) gate.set_value();
      opened.wait();
    }
    sum += static_cast<int>(part);
    std::lock_guard lock(mutex);
    threads.insert(std::this_thread::get_id());
  });
  EXPECT_EQ(sum.load(), 45);
  EXPECT_EQ(threads.size(), 3u);
  EXPECT_TRUE(threads.count(std::this_thread::get_id()));
  pool.ForEach(0, [](size_t) { ADD_FAILURE(); });
}

}  // namespace
}  // namespace engine
