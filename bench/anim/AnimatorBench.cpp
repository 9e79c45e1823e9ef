// The animator on the sample catalogue's own content (the female stand controller: a base layer and
// a finger layer, humanoid clips on the sample skeleton), read in-process from the generated bundles:
// - BM_AnimatorCrossFade/N: one frame of N avatars' animators, each in the cross-fade from the idle
//   into the wave (four clips sampled over two layers, transitions, behaviours, events, the pose
//   written); s_per_avatar and allocs_per_frame (goal: at most 20 us, no allocation).
// - BM_CurveSample/K: one rotation curve of K keys sampled at a spread of times (ns per sample);
//   BM_CurveSamplerSample/K the same through the animator's prepared CurveSampler.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "bench/support/AllocationCounter.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/CurveSampler.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/content/DataAssetReader.h"
#include "engine/json/JsonRecord.h"
#include "engine/log/Debug.h"
#include "engine/math/Euler.h"
#include "engine/time/Player.h"
#include "scene/SceneTypes.h"
#include "tools/avatar-sample-catalogue/AvatarModelContent.h"
#include "tools/avatar-sample-catalogue/SampleCatalogue.h"

namespace {

// The common bundle's controller, with its clips.
std::shared_ptr<engine::AnimatorController> StandController() {
  static std::shared_ptr<engine::AnimatorController> ctl = [] {
    engine::Debug::SetSink([](engine::LogType, std::string_view) {});
    avs::SceneTypes::Register();
    auto list = avs::SampleCatalogue::Build();
    if (!list) throw std::runtime_error(list.error());
    static std::map<std::string, std::vector<uint8_t>> common;
    for (auto& b : *list)
      if (b.name == "common") common = b.entries;
    engine::AssetLookup lookup;
    lookup = [&lookup](std::string_view, std::string_view name) -> engine::Result<std::shared_ptr<engine::Asset>> {
      const auto& bytes = common.at(std::string(name));
      return engine::DataAssetReader::Read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                           std::string(name), lookup);
    };
    auto asset = lookup("data", "f_stand.json");
    auto c = std::dynamic_pointer_cast<engine::AnimatorController>(asset.value_or(nullptr));
    if (!c) throw std::runtime_error("no controller: " + asset.error());
    return c;
  }();
  return ctl;
}

struct Avatars {
  engine::Player player;
  std::vector<engine::Animator*> animators;
  explicit Avatars(int n) {
    auto ctl = StandController();
    for (int i = 0; i < n; ++i) {
      avs::HumanoidSkeleton skeleton = avs::AvatarModelContent::Skeleton(i % 2 ? 'm' : 'f');
      engine::GameObject& root = player.scene().CreateGameObject("Avatar_" + std::to_string(i));
      skeleton.Build(player.scene(), &root.transform());
      auto map = std::make_shared<engine::HumanoidBoneMap>();
      (void)engine::json::Read(engine::HumanoidBoneMap::StaticType(), map.get(), {{"bones", skeleton.HumanoidMap()}});
      auto& animator = root.AddComponent<engine::Animator>();
      animator.DriveByOwner();
      animator.avatar = map;
      animator.runtimeAnimatorController = ctl;
      animator.Update(0.5f);
      animators.push_back(&animator);
    }
  }
  // Every animator in the idle-to-wave cross-fade (a long one: steps are small).
  void EnterFade() {
    for (engine::Animator* a : animators)
      if (!a->IsInTransition(0)) {
        a->Play("Idle", 0, 0.3f);
        a->SetTrigger("Wave_Start");
        a->Update(1e-4f);
      }
  }
};

void BM_AnimatorCrossFade(benchmark::State& state) {
  Avatars avatars(int(state.range(0)));
  avatars.EnterFade();
  uint64_t allocs = 0, frames = 0;
  for (auto _ : state) {
    const uint64_t before = bench::AllocationCount();
    for (engine::Animator* a : avatars.animators) a->Update(1e-4f);
    allocs += bench::AllocationCount() - before;
    ++frames;
    if (!avatars.animators[0]->IsInTransition(0)) {
      state.PauseTiming();
      avatars.EnterFade();
      state.ResumeTiming();
    }
  }
  // Seconds per avatar and frame (shown with an SI prefix: "3u" is 3 us).
  state.counters["s_per_avatar"] =
      benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = frames ? double(allocs) / double(frames) : 0;
  state.counters["layers"] = avatars.animators[0]->layerCount();
}
BENCHMARK(BM_AnimatorCrossFade)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

// A rotation curve of `keys` keys a tenth of a second apart, turning about two axes.
engine::AnimationCurve RotationCurve(int keys) {
  engine::AnimationCurve curve;
  for (int k = 0; k < keys; ++k) {
    const glm::quat q = engine::QuatFromEuler({float(k), float(k * 3 % 90), 0});
    curve.times.push_back(float(k) * 0.1f);
    curve.values.insert(curve.values.end(), {q.x, q.y, q.z, q.w});
  }
  return curve;
}

// Samples a rotation curve of state.range(0) keys through `sample(t, out)`, its time running on
// in steps that do not divide the key spacing.
template <class Sample>
void SampleLoop(benchmark::State& state, float keys, Sample sample) {
  float out[4];
  float t = 0;
  const float end = keys * 0.1f;
  for (auto _ : state) {
    t += 0.0137f;
    if (t > end) t -= end;
    sample(t, out);
    benchmark::DoNotOptimize(out);
  }
}

void BM_CurveSample(benchmark::State& state) {
  const int keys = int(state.range(0));
  const engine::AnimationCurve curve = RotationCurve(keys);
  SampleLoop(state, float(keys), [&](float t, float* out) { curve.Sample(t, out); });
}
BENCHMARK(BM_CurveSample)->Arg(3)->Arg(30)->Arg(300);

// The same curve through the animator's prepared sampler (segment cursor, no inverse cosine).
void BM_CurveSamplerSample(benchmark::State& state) {
  const int keys = int(state.range(0));
  const engine::AnimationCurve curve = RotationCurve(keys);
  engine::CurveSampler sampler;
  sampler.Prepare(curve);
  SampleLoop(state, float(keys), [&](float t, float* out) { sampler.Sample(t, out); });
}
BENCHMARK(BM_CurveSamplerSample)->Arg(3)->Arg(30)->Arg(300);

}  // namespace

BENCHMARK_MAIN();
