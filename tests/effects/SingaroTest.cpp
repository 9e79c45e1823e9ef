/*
 * Tests SingaroController on its own, with a karaoke prefab built in code and no real avatar.
 * Karaoke plays the caller's part: it parses a command text, passes it to Start together with the
 * avatar's present mode, and records what the callback is told to apply. The applied mode is fed
 * back as the present mode, so a series of commands behaves as it would on one avatar. Init must
 * supply the asset before a start can apply; a stop works without it.
 */
#include <gtest/gtest.h>

#include "effects/SingaroController.h"
#include "engine/anim/Animator.h"
#include "engine/content/Prefab.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/time/Player.h"

namespace avs {
namespace {

// A karaoke template: the asset with two stage effects, one in the scene and one on the camera.
std::shared_ptr<engine::Prefab> MakeKaraoke(bool useMimicTracker = true) {
  auto prefab = std::make_shared<engine::Prefab>();
  engine::Scene& s = prefab->scene();
  engine::GameObject& root = s.CreateGameObject("Singaro");
  prefab->setRoot(&root);
  auto& asset = root.AddComponent<SingaroAsset>();
  asset.useMimicTracker = useMimicTracker;
  engine::GameObject& stage = s.CreateGameObject("StageEffects", &root.transform());
  auto& manager = stage.AddComponent<SingaroEffectManager>();
  asset.effect = &manager;
  // Position matters: lights comes first and confetti second, so index 1 of the running effects is
  // the one meant for the camera.
  for (auto [name, type] : {std::pair{"lights", SingaroEffect::ParentType::Default},
                            std::pair{"confetti", SingaroEffect::ParentType::Camera}}) {
    engine::GameObject& e = s.CreateGameObject(name, &stage.transform());
    e.AddComponent<SingaroEffect>().type = type;
    manager.effects.push_back(e.GetComponent<SingaroEffect>());
  }
  return prefab;
}

// Members are initialised in this order and destroyed in reverse: the controller needs the
// player's scene, and the subscription, whose callback counts into spawned, goes before both.
struct Karaoke {
  engine::Player player;
  SingaroController singaro{player.scene()};
  std::vector<std::pair<SingaroController::Command, MimicMode>> applied;
  int spawned = 0;
  engine::Subscription sub = singaro.OnSpawn().Subscribe([this](const engine::Ref<SingaroEffect>&) { ++spawned; });
  MimicMode avatarMode = MimicMode::Default;  // what the avatar's tracker has now
  void Send(const char* command) {
    auto c = singaro.ParseCommand(command);
    if (!c) return;
    singaro.Start(*c, avatarMode, [this](const SingaroController::Command& cmd, MimicMode mode) {
      applied.push_back({cmd, mode});
      avatarMode = mode;
    });
  }
};

TEST(Singaro, StartsRetunesAndStopsRestoringTheModeFromBeforeTheFirstStart) {
  Karaoke k;
  k.singaro.Init(MakeKaraoke(), "Speed");
  k.Send("true,123.05");
  ASSERT_EQ(k.applied.size(), 1u);
  // Speed is the tempo divided by 120: 123.05 gives about 1.0254, and the retune to 161.5 about
  // 1.3458.
  EXPECT_NEAR(k.applied[0].first.speed, 123.05f / 120, 1e-5f);
  EXPECT_EQ(k.applied[0].first.play, Play::Singaro);
  EXPECT_EQ(k.applied[0].first.view, SingaroController::kViewSingaro);
  EXPECT_EQ(k.applied[0].first.light, SingaroController::kLightSingaro);
  EXPECT_EQ(k.applied[0].second, MimicMode::Singaro);
  EXPECT_EQ(k.spawned, 2);
  ASSERT_NE(k.singaro.effectRuntime(), nullptr);
  EXPECT_EQ(k.singaro.effectRuntime()->effectRuntimes()[1]->gameObject().name(), "confetti");

  k.Send("true,161.50");  // retuned: the same stage effects, the new speed, the saved mode kept
  EXPECT_NEAR(k.applied[1].first.speed, 161.5f / 120, 1e-5f);
  EXPECT_EQ(k.spawned, 2);
  // By the second start the avatar's mode is already Singaro. Saving it again would make the stop
  // below restore Singaro instead of Default.
  EXPECT_EQ(k.singaro.prev(), MimicMode::Default);

  for (int stop = 0; stop < 2; ++stop) {  // stop, and stop again: the same values each time
    k.Send("false");
    const auto& [c, mode] = k.applied.back();
    EXPECT_FALSE(c.start);
    EXPECT_EQ(c.speed, 1);
    EXPECT_EQ(c.play, Play::Stand);
    EXPECT_EQ(c.view, SingaroController::kViewDefault);
    EXPECT_EQ(c.light, SingaroController::kLightDefault);
    EXPECT_EQ(mode, MimicMode::Default) << stop;
    EXPECT_EQ(k.singaro.effectRuntime(), nullptr);
  }
  EXPECT_EQ(k.player.scene().FindObjectOfType<SingaroEffect>(true), nullptr);
}

TEST(Singaro, RefusedCommandsChangeNothingAndStopsWorkWithoutAStart) {
  struct Case {
    const char* command;
    bool ready, applies;
    float speed;
    MimicMode mode;
  } cases[] = {
      {"true,abc", true, false, 0, MimicMode::None},         // not a number
      {"true,143.55", false, false, 0, MimicMode::None},     // before the asset
      {"true", true, true, 1.0f / 120, MimicMode::Singaro},  // tempo 1
      {"false", false, true, 1, MimicMode::None},            // no start before: the mode saved at start-up
  };
  for (const Case& c : cases) {
    // A fresh controller for each row keeps an earlier start from changing the saved mode; the
    // plain stop therefore yields None although avatarMode began as Default.
    Karaoke k;
    engine::Debug::Capture log;
    if (c.ready) k.singaro.Init(MakeKaraoke(), "Speed");
    k.Send(c.command);
    ASSERT_EQ(k.applied.size(), c.applies ? 1u : 0u) << c.command;
    if (c.applies) {
      EXPECT_NEAR(k.applied[0].first.speed, c.speed, 1e-6f) << c.command;
      EXPECT_EQ(k.applied[0].second, c.mode) << c.command;
    }
    // Stage effects exist only after an accepted start: the row with false is applied too, but has
    // no asset and spawns nothing.
    EXPECT_EQ(k.singaro.effectRuntime() != nullptr, c.applies && c.ready) << c.command;
  }
  // An asset without the karaoke sway keeps the avatar's mode while singing.
  Karaoke k;
  k.singaro.Init(MakeKaraoke(false), "Speed");
  k.Send("true,120");
  EXPECT_EQ(k.applied[0].second, MimicMode::Default);
  // Discarding forgets the asset and ends the live effects.
  k.singaro.OnDiscard();
  // No stop was sent before the discard, so the karaoke was still running when its effects had to
  // be removed.
  EXPECT_FALSE(k.singaro.isReady());
  EXPECT_EQ(k.player.scene().FindObjectOfType<SingaroEffect>(true), nullptr);
}

}  // namespace
}  // namespace avs
