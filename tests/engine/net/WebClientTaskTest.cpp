#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/net/WebClient.h"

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

}  // namespace
}  // namespace engine
