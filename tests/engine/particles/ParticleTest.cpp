#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "tests/engine/render/RenderFixture.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Emitter {
  Player player;
  GameObject& go = player.scene().CreateGameObject("emitter");
  ParticleSystem& system = go.AddComponent<ParticleSystem>();
  Emitter() {
    system.duration = 1;
    system.startLifetime = 0.5f;
    system.rateOverTime = 0;
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) player.Step(kFrame);
  }
};

TEST(ParticleSystem, BurstsAndRatesEmitWithinTheCycleAndTheBufferCap) {
  struct Case {
    int burst, rate, maxParticles;
    bool looping;
    int afterFirstFrame, afterHalfSecond, afterTwoSeconds;
  } cases[] = {
      {20, 0, 1000, false, 20, 20, 0},    // one burst, gone after its lifetime
      {0, 60, 1000, false, 1, 29, 0},     // 60 per second, 0.5 s lifetime
      {500, 0, 100, false, 100, 100, 0},  // capped by the buffer
      {10, 0, 1000, true, 10, 10, 10},    // the burst comes back every cycle
  };
  for (const Case& c : cases) {
    Emitter e;
    e.system.bursts = {{0, c.burst}};
    e.system.rateOverTime = static_cast<float>(c.rate);
    e.system.maxParticles = c.maxParticles;
    e.system.looping = c.looping;
    e.Run(1);
    EXPECT_EQ(e.system.particleCount(), c.afterFirstFrame) << c.burst << "/" << c.rate;
    e.Run(28);
    EXPECT_NEAR(e.system.particleCount(), c.afterHalfSecond, 1) << c.burst << "/" << c.rate;
    e.Run(92);  // just past 2 s: a looping burst has come round again
    EXPECT_EQ(e.system.particleCount(), c.afterTwoSeconds) << c.burst << "/" << c.rate;
    EXPECT_EQ(e.system.isPlaying(), c.looping);
  }
}

TEST(ParticleSystem, ParticlesFlyWithinTheSpreadFallAndChangeColourAndSizeOverTheirLife) {
  Emitter e;
  e.go.transform().setPosition({0, 1, 0});
  e.go.transform().setLocalEulerAngles({-90, 0, 0});  // forward turned to +y
  e.system.bursts = {{0, 200}};
  e.system.startSpeed = 2;
  e.system.spreadAngle = 10;
  e.system.gravityModifier = 1;
  e.system.startLifetime = 1;
  e.system.startColor = {1, 0, 0, 1};
  e.system.endColor = {1, 1, 1, 0};
  e.system.endSize = 3;
  e.Run(1);
  for (int i = 0; i < e.system.particleCount(); ++i) {
    // The start velocity (one frame of gravity taken off) lies in the 10-degree cone around +y.
    const glm::vec3 v = glm::normalize(e.system.particles()[i].velocity + glm::vec3(0, 9.81f * kFrame, 0));
    EXPECT_GT(v.y, std::cos(glm::radians(10.01f)));
  }
  e.Run(29);  // half their life
  const Particle& p = e.system.particles()[0];
  EXPECT_NEAR(p.age, 0.5f, 1e-3f);
  // Up at 2 m/s against gravity: y = 1 + 2t - g t^2 / 2 (Euler steps, so roughly).
  EXPECT_NEAR(p.position.y, 1 + 2 * 0.5f * std::cos(glm::radians(5.0f)) - 9.81f * 0.125f, 0.1f);
  EXPECT_NEAR(p.color.a, 0.5f, 0.02f);
  EXPECT_NEAR(p.color.r, 1.0f, 1e-4f);
  EXPECT_NEAR(p.currentSize, 0.1f * 2, 0.01f);
}

TEST(ParticleSystem, StoppingTheRateLetsParticlesFadeAndSwitchingBackOnRestarts) {
  Emitter e;
  e.system.looping = true;
  e.system.rateOverTime = 100;
  e.Run(30);
  const int flying = e.system.particleCount();
  EXPECT_GT(flying, 40);
  e.system.emissionRateMultiplier = 0;
  e.Run(1);
  EXPECT_LE(e.system.particleCount(), flying);
  e.Run(40);
  EXPECT_EQ(e.system.particleCount(), 0);
  EXPECT_TRUE(e.system.isPlaying());  // still looping, just silent
  e.system.emissionRateMultiplier = 1;
  e.Run(30);
  EXPECT_GT(e.system.particleCount(), 40);
  // Off and on again: a playOnAwake system starts over from time 0 with nothing in flight.
  e.go.SetActive(false);
  e.Run(10);
  e.go.SetActive(true);
  e.Run(1);
  EXPECT_LE(e.system.particleCount(), 2);
  EXPECT_NEAR(e.system.time(), kFrame, 1e-5f);
  // Play on a playing system changes nothing; Restart starts over.
  e.Run(20);
  const float t = e.system.time();
  e.system.Play();
  EXPECT_EQ(e.system.time(), t);
  e.system.Restart();
  EXPECT_EQ(e.system.particleCount(), 0);
  EXPECT_EQ(e.system.time(), 0);
}

class ParticleRenderTest : public test::RenderFixture {};

TEST_F(ParticleRenderTest, AdditiveParticlesBrightenAndAlphaParticlesCoverWhatIsBehind) {
  // A grey quad behind; one big particle in front of it, drawn additive, then alpha-blended.
  AddMesh("wall", primitives::Quad(10, 10), Colored("Unlit", {0.5f, 0.5f, 0.5f, 1}), {0, 0, 1});
  GameObject& go = scene().CreateGameObject("sparks");
  auto& system = go.AddComponent<ParticleSystem>();
  system.playOnAwake = false;
  system.startSpeed = 0;
  system.startSize = 1;
  system.startLifetime = 10;
  system.rateOverTime = 0;
  system.bursts = {{0, 1}};
  system.startColor = {0, 0, 1, 0.25f};
  auto& renderer = go.AddComponent<ParticleSystemRenderer>();
  renderer.sharedMaterials = {ParticleSystemRenderer::MakeMaterial(ParticleSystemRenderer::Blend::Additive)};
  const Image none = Render();
  system.Play();
  player.Step(kFrame);
  const Image additive = Render();
  renderer.sharedMaterials = {ParticleSystemRenderer::MakeMaterial(ParticleSystemRenderer::Blend::Alpha)};
  const Image alpha = Render();
  const uint8_t* before = AtScreen(none, kSize / 2, kSize / 2);
  const uint8_t* add = AtScreen(additive, kSize / 2, kSize / 2);
  const uint8_t* mix = AtScreen(alpha, kSize / 2, kSize / 2);
  EXPECT_NEAR(before[2], 128, 3);
  EXPECT_NEAR(add[0], before[0], 3);  // red untouched
  EXPECT_NEAR(add[2], 128 + 64, 4);   // blue x alpha added
  EXPECT_NEAR(mix[0], 96, 4);         // a quarter covered
  EXPECT_NEAR(mix[2], 64 + 96, 4);
  // Outside the particle's quad nothing changes.
  EXPECT_EQ(AtScreen(additive, 2, 2)[2], AtScreen(none, 2, 2)[2]);
}

}  // namespace
}  // namespace engine
