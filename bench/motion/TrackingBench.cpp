// One dressed avatar of the sample catalogue (templates read in-process from the generated bundles,
// no network) with face tracking live, against the same avatar standing still, in the same run:
// - BM_AvatarFrame: a frame of the whole scene with one avatar (its update list: tracking target,
//   eyes and blink, mouth, IK, spring bones, blend-shape proxies; no rendering, so no skinning) with
//   the host sending a head pose, eye and mouth values every frame; still_us is the same avatar with
//   tracking off, added_us the difference; allocs_per_frame counts heap allocations while tracking.
// - BM_IKSolve: the solver alone on that avatar's spine.
// - BM_Avatars/N: a frame with N tracked avatars; us_per_avatar should stay flat as N grows.
// - BM_TrackingHeap: the heap in use before and after 10,000 tracked frames (growth_bytes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>

#include <malloc.h>

#include "assets/AvatarCommonAsset.h"
#include "avatar/Avatar.h"
#include "avatar/AvatarManager.h"
#include "bench/support/AllocationCounter.h"
#include "bench/support/SampleAssets.h"
#include "engine/content/DataAssetReader.h"
#include "engine/content/Prefab.h"
#include "engine/content/TemplateReader.h"
#include "engine/log/Debug.h"
#include "engine/time/Player.h"
#include "scene/SceneTypes.h"
#include "tools/avatar-sample-catalogue/SampleCatalogue.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.0f / 60.0f;

avs::bench::SampleAssets& Sample() { return avs::bench::SampleAssets::Shared(); }

struct PartRef {
  std::string bundle, asset;
  std::vector<std::string> options;
};
const std::vector<PartRef> kOutfit = {
    {"head_f_0001", "head_f_0001_01.prefab"}, {"eye_f_0001", "eye_f_0001_01.prefab"},
    {"mouth_f_0001", "mouth_f_0001.prefab"},  {"hair_f_0002", "hair_f_0002.prefab"},
    {"body_f_0001", "body_f_0001_01.prefab"}, {"setup_f_0002", "setup_f_0002_01.prefab"},
    {"shoes_f_0001", "shoes_f_0001_01.prefab"},
    {"accessory_cap_c_0002", "accessory_cap_c_0002_01.prefab", {"headtop"}},
};

// N dressed avatars in one live scene.
struct Stage {
  engine::Player player;
  avs::AvatarManager registry;
  std::vector<avs::Avatar*> avatars;
  explicit Stage(int count) {
    auto common = Sample().Template("common", "avatarcommonasset.prefab");
    auto model = Sample().Template("avatar_f_model", "avatar.prefab");
    for (int i = 0; i < count; ++i) {
      avs::Avatar* a = model->Instantiate(player.scene()).GetComponent<avs::Avatar>();
      a->Build(*common->GetComponent<avs::AvatarCommonAsset>());
      a->Init();
      for (const auto& p : kOutfit) registry.SetParts(*a, *Sample().Template(p.bundle, p.asset), p.options);
      avatars.push_back(a);
    }
    player.scene().FlushDestroys();
    for (int i = 0; i < 30; ++i) player.Step(kDt);
  }
  void Track(bool on) {
    for (avs::Avatar* a : avatars) a->SetTrackerActive(on);
  }
  // What the host sends each frame while it tracks: a head pose, both eyes and a vowel.
  void Input(int frame) {
    const float s = std::sin(frame * 0.05f);
    for (avs::Avatar* a : avatars) {
      a->SetTrackerTarget({{0.01f * s, 0, 0}, {5 * s, 15 * s, 3 * s}});
      a->SetEyeFigure(0.5f + 0.5f * s, 0.5f + 0.5f * s);
      a->SetMouthFigure("a", 0.5f + 0.5f * s);
    }
  }
};

void BM_AvatarFrame(benchmark::State& state) {
  Stage stage(1);
  stage.Track(true);
  int frame = 0;
  for (int i = 0; i < 60; ++i) {
    stage.Input(frame++);
    stage.player.Step(kDt);
  }
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = bench::AllocationCount();
    stage.Input(frame++);
    stage.player.Step(kDt);
    allocations += bench::AllocationCount() - before;
  }
  // The same avatar with tracking off and no input, timed here in the same run.
  stage.Track(false);
  for (int i = 0; i < 600; ++i) stage.player.Step(kDt);  // the weights ease out
  const int rounds = 2000;
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) stage.player.Step(kDt);
  const double still = std::chrono::duration<double>(Clock::now() - start).count() / rounds;
  stage.Track(true);
  start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    stage.Input(frame++);
    stage.player.Step(kDt);
  }
  const double live = std::chrono::duration<double>(Clock::now() - start).count() / rounds;
  state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
  state.counters["tracked_us"] = live * 1e6;
  state.counters["still_us"] = still * 1e6;
  state.counters["added_us"] = (live - still) * 1e6;
}
BENCHMARK(BM_AvatarFrame)->Unit(benchmark::kMicrosecond);

void BM_IKSolve(benchmark::State& state) {
  Stage stage(1);
  stage.Track(true);
  for (int i = 0; i < 120; ++i) {
    stage.Input(i);
    stage.player.Step(kDt);
  }
  engine::FullBodyIK* solver = stage.avatars[0]->ik()->tracker()->solver();
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = bench::AllocationCount();
    solver->FixTransforms();
    solver->Solve();
    allocations += bench::AllocationCount() - before;
  }
  state.counters["allocs"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_IKSolve)->Unit(benchmark::kMicrosecond);

void BM_Avatars(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Stage stage(n);
  stage.Track(true);
  int frame = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    stage.Input(frame++);
    stage.player.Step(kDt);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["us_per_avatar"] = seconds / double(state.iterations()) / n * 1e6;
}
BENCHMARK(BM_Avatars)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_TrackingHeap(benchmark::State& state) {
  for (auto _ : state) {
    Stage stage(1);
    stage.Track(true);
    for (int i = 0; i < 600; ++i) {
      stage.Input(i);
      stage.player.Step(kDt);
    }
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 10000; ++i) {
      stage.Input(i);
      stage.player.Step(kDt);
    }
    const size_t after = mallinfo2().uordblks;
    state.counters["heap_before_bytes"] = double(before);
    state.counters["growth_bytes"] = double(after) - double(before);
  }
}
BENCHMARK(BM_TrackingHeap)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
