// Live input and the empty frame: nanoseconds and heap allocations per call.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/AllocationCounter.h"
#include "engine/log/Debug.h"
#include "engine/messaging/CommandTable.h"
#include "engine/time/Player.h"
#include "scene/AvatarMessageHandler.h"
#include "scene/AvatarSceneManager.h"
#include "scene/SceneSetup.h"

namespace {

// Each benchmark builds its own player and scene, with a bridge that drops whatever the scene
// sends out, then repeats one operation in the timed loop: a command sent to the manager's game
// object, or a frame step. The allocation count is read between the setup and the loop, so
// building the scene stays out of the figure.
struct NullBridge final : engine::HostBridge {
  void sendMessage(const std::string&) override {}
  void sendCallbackMessage(const std::string&) override {}
};

// Call it once the timed loop has ended: 3000 allocations since `before` over 1000 iterations give
// 3.
void ReportAllocations(benchmark::State& state, uint64_t before) {
  state.counters["allocs/call"] = benchmark::Counter(
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
}

void BM_LiveInputMessage(benchmark::State& state) {
  engine::Player player;
  avs::AvatarSceneManager& manager = avs::SceneSetup::Build(player, std::make_shared<NullBridge>());
  auto* handler = manager.gameObject().GetComponent<avs::AvatarMessageHandler>();
  float sum = 0;
  // Gives the message a listener whose work is one addition; `sub` stays in scope until the loop
  // is over.
  engine::Subscription sub = handler->OnUpdateMouthWeight().Subscribe([&](const auto& m) { sum += m.value; });
  engine::GameObject& target = manager.gameObject();
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) engine::SendMessage(target, "SetMouthWeight_A", std::string_view("0.42"));
  ReportAllocations(state, before);
  // Uses the sum, so that the compiler can't drop the additions.
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_LiveInputMessage);

void BM_EyeSyncMessage(benchmark::State& state) {
  engine::Player player;
  avs::AvatarSceneManager& manager = avs::SceneSetup::Build(player, std::make_shared<NullBridge>());
  engine::GameObject& target = manager.gameObject();
  const uint64_t before = bench::AllocationCount();
  // No frame is stepped between sends, so later per-frame work isn't measured.
  for (auto _ : state) engine::SendMessage(target, "SetEyeSync", std::string_view("0.5, 0.75"));
  ReportAllocations(state, before);
}
BENCHMARK(BM_EyeSyncMessage);

void BM_EmptySceneStep(benchmark::State& state) {
  engine::Player player;
  avs::SceneSetup::Build(player, std::make_shared<NullBridge>());
  const uint64_t before = bench::AllocationCount();
  // The fixed delta keeps simulated time independent of how fast the loop runs.
  for (auto _ : state) player.Step(1.0f / 60.0f);
  ReportAllocations(state, before);
}
BENCHMARK(BM_EmptySceneStep);

}  // namespace

BENCHMARK_MAIN();
