#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/net/WebClient.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

// Polls (waiting for activity between polls, as a host's frame loop does) until `done` or 10 s.
template <class Done>
void PollUntil(WebClient& client, Done done) {
  for (int i = 0; i < 600 && !done(); ++i) {
    client.WaitForActivity(1.0 / 60);
    client.Poll();
  }
}

// Waits, without polling, until `flag` is set or 10 s have passed.
bool WaitFor(const std::atomic<bool>& flag) {
  for (int i = 0; i < 1000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return flag;
}

// Work runs off the engine thread; completions come back from Poll, in the order the tasks were
// started, even when a later task's work ends first.
TEST(WebClientTask, CompletionsRunFromPollInStartOrder) {
  WebClient client;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::string> order;
  const std::thread::id engine = std::this_thread::get_id();
  std::thread::id firstRanOn;
  auto first = client.RunTask([&, released] { firstRanOn = std::this_thread::get_id(); released.wait(); },
                              [&](WebRequest& r) { order.push_back("first " + r.url()); });
  std::promise<void> secondDone;
  auto secondEnded = secondDone.get_future();
  auto second = client.RunTask([&] { secondDone.set_value(); }, [&](WebRequest& r) {
    order.push_back(r.succeeded() ? "second" : "second failed");
  });
  EXPECT_TRUE(client.busy());
  EXPECT_EQ(client.pendingCount(), 2u);
  secondEnded.wait();
  client.Poll();
  EXPECT_TRUE(order.empty()) << "the second waits for the first";
  EXPECT_EQ(second->state(), WebRequest::State::Running);

  release.set_value();
  EXPECT_TRUE(client.WaitForActivity(10.0)) << "the end of a task's work wakes the wait";
  PollUntil(client, [&] { return order.size() == 2; });
  EXPECT_EQ(order, (std::vector<std::string>{"first task:", "second"}));
  EXPECT_NE(firstRanOn, engine);
  EXPECT_TRUE(first->succeeded());
  EXPECT_FALSE(client.busy());
}

TEST(WebClientTask, AbortedTasksNeverCompleteAndDoNotHoldUpLaterOnes) {
  WebClient client;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  int completions = 0;
  auto held = client.RunTask([released] { released.wait(); }, [&](WebRequest&) { completions += 100; });
  auto next = client.RunTask([] {}, [&](WebRequest&) { ++completions; });
  client.Abort(*held);
  EXPECT_EQ(held->state(), WebRequest::State::Aborted);
  PollUntil(client, [&] { return completions > 0; });
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(client.busy());
  release.set_value();  // the aborted work still runs to its end; the client waits for it when it goes
}

// A NextPoll step runs from the next Poll, even when asked from inside a completion (where a refused
// request would complete in the same Poll); it keeps the client busy until then, and an aborted one
// never runs.
TEST(WebClientTask, NextPollStepsRunFromTheFollowingPoll) {
  WebClient client;
  std::vector<int> ran;  // the Poll each step ran in
  int poll = 0;
  auto dropped = client.NextPoll([&] { ran.push_back(-1); });
  client.Abort(*dropped);
  client.NextPoll([&] {
    ran.push_back(poll);
    client.NextPoll([&] { ran.push_back(poll); });
  });
  EXPECT_TRUE(client.busy());
  EXPECT_TRUE(client.WaitForActivity(10.0)) << "a step waiting is work for the next Poll";
  for (poll = 1; poll <= 3; ++poll) client.Poll();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_FALSE(client.busy());
  EXPECT_EQ(client.pollCount(), 3u);
}

// A body's work starts on a worker once the transfer has ended, with no Poll in between; its
// completion waits for the work and for the tasks started before it.
TEST(WebClientTask, BodyWorkStartsWithoutAPollAndCompletesInTaskOrder) {
  const avs::testing::TempFolder temp("engine-net-body-work");
  std::ofstream(temp / "bundle", std::ios::binary) << "bundle body";
  WebClient client;
  std::promise<void> releaseTask, releaseWork;
  std::shared_future<void> taskReleased = releaseTask.get_future().share();
  std::shared_future<void> workReleased = releaseWork.get_future().share();
  std::vector<std::string> order;
  client.RunTask([taskReleased] { taskReleased.wait(); }, [&](WebRequest&) { order.push_back("task"); });
  std::atomic<bool> workStarted{false};
  std::string body;
  std::thread::id workedOn;
  auto fetched = client.GetThenRun(
      "file://" + (temp / "bundle").string(),
      [&, workReleased](std::vector<uint8_t>& bytes) {
        body.assign(bytes.begin(), bytes.end());
        workedOn = std::this_thread::get_id();
        workStarted = true;
        workReleased.wait();
      },
      [&](WebRequest& r) { order.push_back(r.succeeded() ? "fetched" : r.error()); });
  client.Poll();  // hands the transfer over
  ASSERT_TRUE(WaitFor(workStarted));
  EXPECT_EQ(client.pollCount(), 1u);

  releaseWork.set_value();
  for (int i = 0; i < 5; ++i) {
    client.WaitForActivity(0.05);
    client.Poll();
  }
  EXPECT_TRUE(order.empty()) << "the task started first holds the completion back";
  releaseTask.set_value();
  ASSERT_TRUE(client.WaitForTasks(10.0));
  client.Poll();
  EXPECT_EQ(order, (std::vector<std::string>{"task", "fetched"}));
  EXPECT_EQ(body, "bundle body");
  EXPECT_NE(workedOn, std::this_thread::get_id());
  EXPECT_TRUE(fetched->data().empty()) << "the body went to the work";
  EXPECT_EQ(fetched->bytesReceived(), 11);
  EXPECT_FALSE(client.busy());
  EXPECT_EQ(client.bytesInFlight(), 0);
}

// A transfer that fails runs no work and completes with its error. WaitForTasks counts a body's
// work that no Poll has seen start; a transfer aborted while its work runs never completes.
TEST(WebClientTask, BodyWorkOfFailedAndAbortedTransfers) {
  const avs::testing::TempFolder temp("engine-net-body-work");
  std::ofstream(temp / "bundle", std::ios::binary) << "bundle body";
  WebClient client;
  std::atomic<bool> workedOnFailure{false}, workStarted{false};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::string failure;
  int abortedCalls = 0;
  auto failed = client.GetThenRun(
      "file://" + (temp / "missing").string(), [&](std::vector<uint8_t>&) { workedOnFailure = true; },
      [&](WebRequest& r) { failure = r.error(); });
  auto aborted = client.GetThenRun(
      "file://" + (temp / "bundle").string(),
      [&, released](std::vector<uint8_t>&) {
        workStarted = true;
        released.wait();
      },
      [&](WebRequest&) { ++abortedCalls; });
  client.Poll();
  ASSERT_TRUE(WaitFor(workStarted));
  EXPECT_FALSE(client.WaitForTasks(0.05));
  client.Abort(*aborted);
  EXPECT_EQ(aborted->state(), WebRequest::State::Aborted);
  release.set_value();
  PollUntil(client, [&] { return !client.busy(); });
  EXPECT_FALSE(client.busy());
  EXPECT_FALSE(workedOnFailure);
  EXPECT_EQ(failed->state(), WebRequest::State::Failed);
  EXPECT_NE(failure.find("Couldn't read a file:// file"), std::string::npos) << failure;
  EXPECT_EQ(abortedCalls, 0);
  EXPECT_TRUE(client.WaitForTasks(10.0));
}

}  // namespace
}  // namespace engine
