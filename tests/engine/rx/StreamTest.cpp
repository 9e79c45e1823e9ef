/*
 * Checks who gets called when a value is published, and when a subscription ends. Callbacks append
 * to a log or bump a counter, and the expectations compare the exact calls. The cases go from a
 * bare subject, through a value that remembers its last state, to frame callbacks tied to a
 * component.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/rx/ReactiveValue.h"
#include "engine/rx/Subject.h"
#include "engine/time/Player.h"

using namespace engine;

TEST(Subject, SubscribersMayUnsubscribeSubscribeAndPublishDuringAPublish) {
  Subject<int> subject;
  std::vector<std::string> log;
  std::optional<Subscription> self;
  std::vector<Subscription> late;
  self = subject.Subscribe([&](const int& v) {
    log.push_back("self" + std::to_string(v));
    self.reset();  // unsubscribes itself while being called
    late.push_back(subject.Subscribe([&](const int& w) { log.push_back("late" + std::to_string(w)); }));
  });
  Subscription second = subject.Subscribe([&](const int& v) {
    log.push_back("second" + std::to_string(v));
    // The guard ends the recursion: the nested publish of 2 calls this callback again.
    if (v == 1) subject.Publish(2);  // re-entrant publish
  });
  subject.Publish(1);
  // The late subscriber misses 1, whose publish was already running when it joined, but gets the
  // nested 2.
  EXPECT_EQ(log, (std::vector<std::string>{"self1", "second1", "second2", "late2"}));
  log.clear();
  subject.Publish(3);
  EXPECT_EQ(log, (std::vector<std::string>{"second3", "late3"}));
  EXPECT_EQ(subject.subscriberCount(), 2u);
}

TEST(Subject, SubscriptionOutlivingItsSubjectIsSafe) {
  Subscription s;
  {
    Subject<int> subject;
    s = subject.Subscribe([](const int&) {});
  }
  // The subject died with the inner block, so Reset must cope without it.
  s.Reset();
  EXPECT_FALSE(s.active());
}

TEST(ReactiveValue, PublishesOnSubscribeAndOnChangeOnly) {
  ReactiveValue<int> value(1);
  std::vector<int> seen;
  Subscription s = value.Subscribe([&](const int& v) { seen.push_back(v); });
  // Equal to the current value, so nothing is published.
  value.Set(1);
  value.Set(2);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(FrameStreams, FollowTheOwnersActivityAndLifetime) {
  Player player;
  Scene& scene = player.scene();
  GameObject& go = scene.CreateGameObject("ticker");
  struct Ticker : Behaviour {};
  Ticker& t = go.AddComponent<Ticker>();
  int updates = 0, late = 0;
  scene.EveryUpdate(t, [&] { ++updates; });
  scene.EveryLateUpdate(t, [&] { ++late; });
  player.Step(0.016f);
  t.setEnabled(false);
  player.Step(0.016f);
  t.setEnabled(true);
  go.SetActive(false);
  player.Step(0.016f);
  // Active again, so the last step stays silent because of the destruction alone.
  go.SetActive(true);
  scene.DestroyImmediate(go);
  player.Step(0.016f);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(late, 1);
  EXPECT_EQ(scene.onUpdate().subscriberCount(), 0u);
}
