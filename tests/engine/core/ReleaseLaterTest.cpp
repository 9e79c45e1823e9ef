#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "engine/core/ReleaseLater.h"

namespace {

// Tells, when it goes, which thread freed it.
struct Probe {
  explicit Probe(std::promise<std::thread::id>* freedBy) : freedBy(freedBy) {}
  Probe(const Probe&) = delete;
  std::promise<std::thread::id>* freedBy;
  ~Probe() { freedBy->set_value(std::this_thread::get_id()); }
};

}  // namespace

TEST(ReleaseLater, TheLastReferenceGoesOnAWorkerAndAnotherHolderKeepsItAlive) {
  std::promise<std::thread::id> freed, kept;
  auto future = freed.get_future();
  engine::ReleaseLater(std::make_shared<Probe>(&freed));
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(future.get(), std::this_thread::get_id());

  // Handed over while the caller still holds it: the caller's reference frees it.
  auto shared = std::make_shared<Probe>(&kept);
  auto keptFuture = kept.get_future();
  engine::ReleaseLater(shared);
  engine::ReleaseLater(nullptr);
  // A release handed over after the first has run once this one is ready (they run in order).
  std::promise<std::thread::id> marker;
  auto markerFuture = marker.get_future();
  engine::ReleaseLater(std::make_shared<Probe>(&marker));
  ASSERT_EQ(markerFuture.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(keptFuture.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  shared.reset();
  EXPECT_EQ(keptFuture.get(), std::this_thread::get_id());
}
