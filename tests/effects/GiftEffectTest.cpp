#include <gtest/gtest.h>

#include "effects/GiftEffectCracker.h"
#include "effects/GiftEffectDrop.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/effects/GiftFixture.h"

namespace avs::test {
namespace {

// What one drop did, frame by frame: the frames its avatar heard phases 1 and 2, the frame it was
// released, its lowest and highest points after the hit.
struct DropRun {
  std::vector<std::pair<int, int>> phases;  // (frame, phase) as the avatar heard them
  int released = -1;
  float yAtHit = 0, peakAfterHit = -1;
  std::vector<float> trace;
  std::string name;
  bool hitParticles = false;
};

DropRun RunDrop(bool withAvatar) {
  GiftScene g;
  std::unique_ptr<TestAvatar> avatar;
  if (withAvatar) avatar = std::make_unique<TestAvatar>(g.scene, glm::vec3(0, 1.5f, 0));
  g.effect.Init(g.gift);
  g.effect.InitGifting("true");
  std::vector<engine::Ref<GiftObject>> spawned;
  auto sub = g.effect.OnGiftSpawn().Subscribe([&](const engine::Ref<GiftObject>& o) { spawned.push_back(o); });
  g.effect.SetEffectTrigger("GiftEffect_001,from:viewer");
  DropRun run;
  EXPECT_EQ(spawned.size(), 1u);
  auto* drop = dynamic_cast<GiftEffectDrop*>(spawned.at(0).get());
  run.name = drop->gameObject().name();
  size_t heard = 0;
  for (int frame = 1; frame <= 400 && run.released < 0; ++frame) {
    g.Run(1);
    const float y = drop->transform().position().y;
    run.trace.push_back(y);
    for (; avatar && heard < avatar->received.size(); ++heard) {
      run.phases.push_back({frame, avatar->received[heard].phase});
      if (avatar->received[heard].phase == 1) run.yAtHit = y;
    }
    if (drop->current().phase >= 1) run.peakAfterHit = std::max(run.peakAfterHit, y);
    if (drop->current().phase >= 1 && !run.hitParticles)
      for (auto* p : g.scene.FindObjectsOfType<engine::ParticleSystem>()) run.hitParticles |= p->particleCount() > 0;
    if (!drop->IsActive()) run.released = frame;
  }
  if (avatar) {
    EXPECT_EQ(avatar->received.size(), 3u);
    for (const AvatarEffect& e : avatar->received) {
      EXPECT_EQ(e.effect, GiftEffect::Drop);
      EXPECT_EQ(e.obj.get(), drop);
    }
    if (avatar->received.size() > 1) EXPECT_EQ(avatar->received[1].msg.trigger, "Surprise_Start");
  }
  return run;
}

TEST(GiftDrop, FallsOntoTheHeadBouncesLandsAndIsReleasedTheSameWayOnEveryRun) {
  const DropRun run = RunDrop(true);
  EXPECT_EQ(run.name, "drop_small_000");
  ASSERT_EQ(run.phases.size(), 3u);
  EXPECT_EQ(run.phases[0], (std::pair<int, int>{1, 0}));  // told at once, phase 0
  EXPECT_EQ(run.phases[1].second, 1);
  EXPECT_EQ(run.phases[2].second, 2);
  // Free fall from 3 m onto a head sphere at 1.5 m (radius 0.1, the drop's 0.08): about 0.5 s.
  EXPECT_NEAR(run.phases[1].first, 33, 4);
  EXPECT_NEAR(run.yAtHit, 1.68f, 0.05f);
  EXPECT_GT(run.peakAfterHit, run.yAtHit + 0.1f);  // it bounced off the head
  EXPECT_TRUE(run.hitParticles);
  // Landed, then released `delay` (0.5 s) later, as the last notification.
  EXPECT_EQ(run.released, run.phases[2].first);
  EXPECT_LT(run.trace[run.released - 32], 0.3f);  // on the ground half a second before
  const DropRun again = RunDrop(true);
  EXPECT_EQ(again.trace, run.trace);
  EXPECT_EQ(again.phases, run.phases);
}

TEST(GiftDrop, WithNoAvatarItFallsToTheGroundAndIsReleasedThere) {
  const DropRun run = RunDrop(false);
  ASSERT_GT(run.released, 0);
  EXPECT_NEAR(run.released, 46, 4);              // about sqrt(2 * 2.92 / 9.81) s of fall
  EXPECT_LT(run.trace[run.released - 2], 0.3f);  // on the ground just before (a release puts it back at its start)
  EXPECT_FALSE(run.hitParticles);
}

TEST(GiftPools, ReuseReleasedObjectsStopAtTheirCapAndEndWithEverythingReleased) {
  GiftScene g;
  engine::Debug::Capture log;
  g.effect.Init(g.gift);
  g.effect.InitGifting("true");
  // Two in quick succession take two objects; released, the next gift takes the first again.
  g.effect.SetEffectTrigger("GiftEffect_001");
  g.effect.SetEffectTrigger("GiftEffect_001");
  const GiftEffectPool& small = g.effect.giftRuntime()->pools()[0];
  ASSERT_EQ(small.objs().size(), 2u);
  EXPECT_EQ(small.objs()[1]->gameObject().name(), "drop_small_001");
  g.Run(120);
  EXPECT_FALSE(small.objs()[0]->IsActive());
  g.effect.SetEffectTrigger("GiftEffect_001");
  EXPECT_TRUE(small.objs()[0]->IsActive());
  EXPECT_EQ(small.objs().size(), 2u);
  g.Run(120);

  // 300 at once: the pool stops at its cap, the refusals are logged once, not 236 times.
  for (int i = 0; i < 300; ++i) g.effect.SetEffectTrigger("GiftEffect_001");
  const int cap = engine::Settings::Current().maxGiftsPerPreset;
  EXPECT_EQ(static_cast<int>(small.objs().size()), cap);
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
  EXPECT_TRUE(log.Contains("refused"));
  // A steady stream for 2,000 frames: objects and bodies stay within the pools.
  size_t objectsAt500 = 0;
  for (int frame = 0; frame < 2000; ++frame) {
    if (frame % 3 == 0) g.effect.SetEffectTrigger(frame % 2 ? "GiftEffect_001" : "GiftEffect_002");
    g.Run(1);
    if (frame == 500) objectsAt500 = g.scene.objectCount();
  }
  EXPECT_EQ(g.scene.objectCount(), objectsAt500);
  EXPECT_LE(log.Count(engine::LogType::Warning), 1u + 2000 / 60);
  g.Run(60 * 12);  // longer than the miss time: whatever was still falling is released too
  for (const GiftEffectPool& pool : g.effect.giftRuntime()->pools())
    for (const auto& o : pool.objs()) EXPECT_FALSE(o->IsActive()) << o->gameObject().name();
  EXPECT_LE(engine::PhysicsWorld::Of(g.scene).simulatedBodyCount(), 1u);  // the ground
}

TEST(GiftCommands, TriggersWaitForGiftingBoundedAndUnknownPresetsSpawnNothing) {
  GiftScene g;
  engine::Debug::Capture log;
  int spawns = 0;
  auto sub = g.effect.OnGiftSpawn().Subscribe([&](const engine::Ref<GiftObject>&) { ++spawns; });
  const int keep = engine::Settings::Current().maxPendingGifts;
  engine::Settings::Current().maxPendingGifts = 3;
  g.effect.InitGifting("true");  // waits for the asset
  for (const char* c : {"GiftEffect_002", "GiftEffect_001", "GiftEffect_001", "GiftEffect_999"})
    g.effect.SetEffectTrigger(c);
  engine::Settings::Current().maxPendingGifts = keep;
  EXPECT_EQ(g.effect.pendingTriggers(), 3u);
  EXPECT_TRUE(log.Contains("dropping the oldest"));
  g.Run(10);
  EXPECT_EQ(spawns, 0);
  g.effect.Init(g.gift);  // the asset arrives: gifting starts, the waiting gifts fire once
  EXPECT_TRUE(g.effect.isGiftActive());
  EXPECT_EQ(spawns, 2);  // the unknown preset spawned nothing
  EXPECT_EQ(g.effect.pendingTriggers(), 0u);
  EXPECT_EQ(g.effect.giftRuntime()->pools()[1].objs().size(), 0u);  // the dropped oldest
  g.Run(10);
  EXPECT_EQ(spawns, 2);
  EXPECT_FALSE(g.effect.giftRuntime()->Parse("GiftEffect_01"));  // exact names only
}

// The scene's wiring of the screen effect, as the scene manager does it for every avatar.
void WireScreenEffect(EffectController& effect, TestAvatar& avatar, engine::Subscription& sub) {
  sub = avatar.effects->OnEffect().Subscribe([&effect](const AvatarEffect& e) {
    auto* cracker = dynamic_cast<GiftEffectCracker*>(e.obj.get());
    if (!cracker) return;
    if (e.phase == 0) effect.SetScreenEffect(cracker->status.postEffect, cracker);
    if (e.phase == 1) effect.SetScreenEffect(nullptr);
  });
}

TEST(GiftCracker, BurstsWithTheScreenEffectClearsItAndReturnsToThePool) {
  GiftScene g;
  TestAvatar avatar(g.scene, {0, 1.5f, 0});
  engine::Subscription wiring;
  WireScreenEffect(g.effect, avatar, wiring);
  g.effect.Init(g.gift);
  g.effect.InitGifting("true");
  g.effect.SetEffectTrigger("GiftEffect_901");
  auto& cracker = dynamic_cast<GiftEffectCracker&>(*g.effect.giftRuntime()->pools()[2].objs()[0]);
  EXPECT_NE(g.effect.screenEffect(), nullptr);  // at once
  EXPECT_EQ(g.effect.screenEffect(), cracker.status.postEffect);
  g.Run(6);
  ASSERT_EQ(cracker.current().crackers.size(), 2u);
  for (const auto& c : cracker.current().crackers) EXPECT_GT(c.particle->particleCount(), 20);
  g.Run(114);  // 2 s: phase 1 clears it and the crackers stop emitting
  EXPECT_EQ(cracker.current().phase, 1);
  EXPECT_EQ(g.effect.screenEffect(), nullptr);
  for (const auto& c : cracker.current().crackers) EXPECT_EQ(c.particle->emissionRateMultiplier, 0);
  EXPECT_TRUE(cracker.IsActive());
  g.Run(61);  // 3 s: faded, released, rates back
  EXPECT_FALSE(cracker.IsActive());
  EXPECT_EQ(cracker.current().phase, 2);
  for (const auto& c : cracker.current().crackers) EXPECT_EQ(c.particle->emissionRateMultiplier, 1);
  ASSERT_EQ(avatar.received.size(), 3u);
  EXPECT_EQ(avatar.received[0].msg.trigger, "Excite_Start");

  // Without an avatar the cracker plays without the screen effect.
  GiftScene alone;
  alone.effect.Init(alone.gift);
  alone.effect.InitGifting("true");
  alone.effect.SetEffectTrigger("GiftEffect_901");
  alone.Run(30);
  EXPECT_EQ(alone.effect.screenEffect(), nullptr);
}

TEST(GiftCracker, StoppingGiftingDiscardingOrLosingTheAvatarMidBurstClearsTheScreenEffect) {
  enum class Stop { InitGiftingFalse, Discard, AvatarGone };
  for (Stop stop : {Stop::InitGiftingFalse, Stop::Discard, Stop::AvatarGone}) {
    GiftScene g;
    TestAvatar avatar(g.scene, {0, 1.5f, 0});
    engine::Subscription wiring;
    WireScreenEffect(g.effect, avatar, wiring);
    g.effect.Init(g.gift);
    g.effect.InitGifting("true,sign#zzzzz");
    g.effect.SetEffectTrigger("GiftEffect_901");
    g.Run(30);
    ASSERT_NE(g.effect.screenEffect(), nullptr);
    if (stop == Stop::InitGiftingFalse) g.effect.InitGifting("false");
    if (stop == Stop::Discard) g.effect.OnDiscard();
    if (stop == Stop::AvatarGone) {
      g.scene.Destroy(*avatar.root);
      g.Run(200);  // phase 1 reaches nobody; the release still clears it
    }
    EXPECT_EQ(g.effect.screenEffect(), nullptr) << static_cast<int>(stop);
    if (stop != Stop::AvatarGone) {
      EXPECT_FALSE(g.effect.isGiftActive());
      EXPECT_EQ(g.scene.FindObjectOfType<GiftEffectCracker>(true), nullptr);
      g.Run(240);  // no timer of the destroyed cracker is left to fire
    }
  }
}

}  // namespace
}  // namespace avs::test
