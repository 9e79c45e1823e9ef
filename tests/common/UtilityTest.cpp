/*
 * Checks small shared helpers apart from the application: colour parsing, renaming before
 * destruction, angle clamping, delayed actions, the worker queue, version matching and avatar
 * slots. The cases that need live objects build them in the scene of a local engine::Player, so no
 * scene state passes between tests. Destruction and waiting conditions take effect during
 * player.Step, which is why some assertions stand before a step and others after it.
 */
#include <gtest/gtest.h>

#include "avatar/AvatarManager.h"
#include "engine/core/Scene.h"
#include "engine/time/Player.h"
#include "common/FrameworkSettings.h"
#include "common/Utility.h"
#include "common/Worker.h"

using namespace avs;

TEST(Utility, MustParseHtmlStringAddsTheHashAndFallsBackToWhite) {
  EXPECT_EQ(Utility::MustParseHtmlString("#3366ff"), Utility::MustParseHtmlString("3366ff"));
  EXPECT_EQ(Utility::MustParseHtmlString("ff0000"), (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(Utility::MustParseHtmlString("red"), engine::Color::White());
  EXPECT_EQ(Utility::MustParseHtmlString(""), engine::Color::White());
}

TEST(Utility, DestroyWithSafeNameHidesTheTreeFromNameLookupsAtOnce) {
  engine::Player player;
  engine::Scene& scene = player.scene();
  engine::GameObject& root = scene.CreateGameObject("old");
  engine::GameObject& child = scene.CreateGameObject("part", &root.transform());
  Avatar& avatar = child.AddComponent<Avatar>();
  engine::Ref<Avatar> handle(&avatar);
  Utility::DestroyWithSafeName(root);
  EXPECT_EQ(scene.Find("old"), nullptr);
  EXPECT_EQ(scene.Find("part"), nullptr);
  // The objects are still alive here: only the names have changed, by the suffix _TBD, so a search
  // by type still finds the avatar until the step below completes the destruction.
  EXPECT_EQ(scene.FindObjectOfType<Avatar>(), &avatar);
  EXPECT_EQ(child.name(), "part_TBD");
  player.Step(0.016f);
  EXPECT_FALSE(handle.valid());
}

TEST(Utility, AnglesAndClamps) {
  // Wrapping comes before clamping: 350 becomes -10, which lies inside -30..30, whereas clamping
  // the raw value would give 30.
  const glm::vec3 v = Utility::ClampAngles({350, -190, 10}, glm::vec3(-30), glm::vec3(30));
  EXPECT_FLOAT_EQ(v.x, -10);
  EXPECT_FLOAT_EQ(v.y, 30);  // -190 wraps to 170
  EXPECT_FLOAT_EQ(v.z, 10);
  // At 1e30 a float cannot resolve a step of 360, so a wrap that subtracted 360 in a loop would
  // never end. The check asks just for a result within range.
  const glm::vec3 huge = Utility::ClampAngles({1e30f, -1e30f, 0}, glm::vec3(-180), glm::vec3(180));
  EXPECT_LE(std::abs(huge.x), 180);
  std::vector<int> none;
  EXPECT_EQ(Utility::WhichMin(none, [](int i) { return float(i); }), nullptr);
  std::vector<int> some{5, 2, 9};
  EXPECT_EQ(*Utility::WhichMin(some, [](int i) { return float(i); }), 2);
}

TEST(Utility, DoWaitUntilRunsAtOnceOrOnTheFirstFrameTheConditionHolds) {
  engine::Player player;
  engine::GameObject& go = player.scene().CreateGameObject("owner");
  Avatar& owner = go.AddComponent<Avatar>();
  int now = 0, later = 0;
  bool ready = false;
  Utility::DoWaitUntil(owner, [&] { ++now; }, [] { return true; });
  Utility::DoWaitUntil(owner, [&] { ++later; }, [&] { return ready; });
  EXPECT_EQ(now, 1);
  player.Step(0.016f);
  EXPECT_EQ(later, 0);
  ready = true;
  player.Step(0.016f);
  player.Step(0.016f);
  EXPECT_EQ(later, 1);
}

TEST(Worker, ActionsAddedWhileRunningWaitForTheNextStep) {
  Worker worker;
  std::vector<int> order;
  worker.Add([&] {
    order.push_back(1);
    // An action added from inside a running one is held for the next Step. Otherwise an action
    // that adds itself again would keep a single Step running forever.
    worker.Add([&] { order.push_back(3); });
  });
  worker.Add([&] { order.push_back(2); });
  worker.Step();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  worker.Step();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(worker.pending(), 0u);
}

TEST(FrameworkSettings, MajorAndMinorMustMatch) {
  const FrameworkSettings scene{2, 1, 0};
  const FrameworkSettings same{2, 1, 7}, newer{2, 2, 0};
  EXPECT_TRUE(scene.Validate(&same));
  EXPECT_FALSE(scene.Validate(&newer));
  EXPECT_FALSE(scene.Validate(nullptr));
  EXPECT_EQ(same.ToString(), "2.1.7");
}

TEST(AvatarManager, SlotsAndTheCurrentSlot) {
  engine::Player player;
  AvatarManager registry;
  EXPECT_EQ(registry.slots().size(), 1u);
  EXPECT_FALSE(registry.hasCurrent());
  EXPECT_EQ(registry.avatars(), std::vector<Avatar*>{nullptr});

  registry.Init(3);
  std::vector<engine::Ref<Avatar>> placed;
  for (int i = 0; i < 3; ++i) {
    Avatar& a = player.scene().CreateGameObject("model").AddComponent<Avatar>();
    registry[i]->SetAvatar(&a);
    placed.emplace_back(&a);
  }
  EXPECT_EQ(placed[2]->gameObject().name(), "Avatar_2");
  registry[2]->SetCurrent();
  EXPECT_EQ(registry.currentIndex(), 2);
  EXPECT_EQ(registry.current(), placed[2].get());

  Avatar& replacement = player.scene().CreateGameObject("model").AddComponent<Avatar>();
  registry[0]->SetAvatar(&replacement);  // the previous avatar goes
  player.Step(0.016f);
  EXPECT_FALSE(placed[0].valid());

  registry.setCurrentIndex(7);  // outside the list: reads as an empty slot
  EXPECT_EQ(registry.currentSlot(), nullptr);
  EXPECT_FALSE(registry.hasCurrent());

  // Shrinking from three slots to one destroys the avatars in the slots that go, and the index
  // left at 7 above returns to 0.
  registry.Init(1);
  player.Step(0.016f);
  EXPECT_FALSE(placed[1].valid());
  EXPECT_FALSE(placed[2].valid());
  EXPECT_EQ(registry.currentIndex(), 0);
}
