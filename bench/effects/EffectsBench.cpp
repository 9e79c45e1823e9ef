// Stream-effect costs per frame, with heap allocations per iteration after warm-up:
//   one physics step with 64 falling gifts (spheres and boxes) over a floor and 2 avatars' head
//   spheres on moving bones, the gifts thrown up again as they land so that contacts keep beginning;
//   a particle update and the billboard vertex build for 10,000 live particles.
#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"
#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CollisionListener.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/time/Player.h"

namespace {

using namespace engine;

// One sits on each gift, so every contact that begins has a listener to report to; the handler
// only increments, so it adds no heap allocation of its own to the count.
struct Counter : CollisionListener {
  int hits = 0;
  void OnCollisionEnter(const Collision&) override { ++hits; }
};

void BM_PhysicsStep64Gifts2Avatars(benchmark::State& state) {
  Player player;
  Scene& scene = player.scene();
  scene.CreateGameObject("floor").AddComponent<BoxCollider>().size = {20, 0.2f, 20};
  GameObject* heads[2];
  for (int a = 0; a < 2; ++a) {
    GameObject& bone = scene.CreateGameObject("head_bone");
    bone.transform().setPosition({a ? 0.5f : -0.5f, 1.4f, 0});
    // The collider sits on a child of the bone and is never moved itself: the step moves the
    // parent, so the sphere's world position has to follow through the hierarchy.
    heads[a] = &scene.CreateGameObject("Effect_Head", &bone.transform());
    heads[a]->AddComponent<SphereCollider>().radius = 0.1f;
  }
  std::vector<Rigidbody*> gifts;
  for (int i = 0; i < 64; ++i) {
    GameObject& g = scene.CreateGameObject("gift");
    // Eight columns 0.15 apart, eight layers 0.3 apart, depth cycling through three values. Gift
    // 10 gets x = 2 * 0.15 - 0.6 = -0.3, y = 2.0 + 0.3 = 2.3 and z = 0.1.
    g.transform().setPosition({(i % 8) * 0.15f - 0.6f, 2.0f + (i / 8) * 0.3f, (i % 3) * 0.1f});
    gifts.push_back(&g.AddComponent<Rigidbody>());
    if (i % 2)
      g.AddComponent<SphereCollider>().radius = 0.06f;
    else
      g.AddComponent<BoxCollider>().size = {0.1f, 0.1f, 0.1f};
    // Looked up by the base type, which finds the sphere or the box alike, so this has to come
    // after the branch that adds one.
    g.GetComponent<Collider>()->material.bounciness = 0.5f;
    g.AddComponent<Counter>();
  }
  PhysicsWorld& world = PhysicsWorld::Of(scene);
  int frame = 0;
  auto step = [&] {
    ++frame;
    for (int a = 0; a < 2; ++a)  // the heads sway with their bones
      heads[a]->transform().parent()->setPosition({(a ? 0.5f : -0.5f) + 0.05f * std::sin(frame * 0.1f), 1.4f, 0});
    for (Rigidbody* g : gifts)
      if (g->transform().position().y < 0.3f) {  // landed: thrown up again
        g->transform().setPosition({g->transform().position().x, 2.5f, g->transform().position().z});
        // Without this the gift would start its next fall with the speed it landed with, and the
        // load would drift from lap to lap.
        g->setVelocity({0, 0, 0});
      }
    world.Step();
  };
  // Warm-up through the same lambda: containers that grow with the number of contacts do so here,
  // and the frame counter carries on, so the sway has no jump when the measuring starts.
  for (int i = 0; i < 600; ++i) step();
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) step();
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / state.iterations());
  state.counters["bodies"] = static_cast<double>(world.simulatedBodyCount());
}
BENCHMARK(BM_PhysicsStep64Gifts2Avatars)->Unit(benchmark::kMicrosecond);

// Member order matters: the references are initialised from the player's scene, so the player has
// to be declared first, and it is destroyed last.
struct Sparks {
  Player player;
  GameObject& go = player.scene().CreateGameObject("sparks");
  ParticleSystem& system = go.AddComponent<ParticleSystem>();
  Mesh mesh;
  Sparks() {
    system.maxParticles = 10000;
    system.looping = true;
    system.startLifetime = 2;
    // 5000 a second over a life of 2 seconds sustains 10,000 particles, the same as the cap; the
    // burst supplies that number at the start instead of after two seconds.
    system.rateOverTime = 5000;
    system.bursts = {{0, 10000}};
    system.gravityModifier = 0.5f;
    system.endColor = {1, 1, 1, 0};
    system.endSize = 2;
    player.Step(1.0f / 60.0f);
  }
};

void BM_ParticleUpdate10k(benchmark::State& state) {
  Sparks s;
  for (int i = 0; i < 60; ++i) s.system.Simulate(1.0f / 60.0f);
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) s.system.Simulate(1.0f / 60.0f);
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / state.iterations());
  state.counters["particles"] = s.system.particleCount();
}
BENCHMARK(BM_ParticleUpdate10k)->Unit(benchmark::kMicrosecond);

void BM_ParticleVertexBuild10k(benchmark::State& state) {
  Sparks s;
  s.system.Simulate(0.1f);
  // The first build into an empty mesh has to allocate, so it is done before the count is read.
  // The loop never simulates, so each iteration builds from the same particles into the same mesh.
  ParticleSystemRenderer::BuildQuads(s.system, {1, 0, 0}, {0, 1, 0}, s.mesh);
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) ParticleSystemRenderer::BuildQuads(s.system, {1, 0, 0}, {0, 1, 0}, s.mesh);
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / state.iterations());
  state.counters["particles"] = s.system.particleCount();
}
BENCHMARK(BM_ParticleVertexBuild10k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
