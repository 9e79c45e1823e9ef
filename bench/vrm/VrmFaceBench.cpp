// The face of a VRM avatar: the sample avatar dressed (read in-process from the generated bundles),
// exported with the VRM exporter and imported back as a VRM avatar, then driven as a host drives a
// streamer's face:
// - BM_VrmFaceFrame: one frame of the face path with the gaze on: a lip-sync value and a blink value
//   from the host, an emotion change every 30 frames, then the face's frame step (look-at towards the
//   camera, blend-shape groups and material values written). ns_per_frame and allocs_per_frame
//   (the face path allocates nothing).
// - BM_VrmExportImport: export of the dressed avatar and import of the file (ms each).
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string_view>

#include "assets/AvatarCommonAsset.h"
#include "avatar/Avatar.h"
#include "avatar/AvatarManager.h"
#include "bench/support/AllocationCounter.h"
#include "bench/support/SampleAssets.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/time/Player.h"
#include "vrm/VrmExporter.h"
#include "vrm/VrmPlimoBuilder.h"
#include "vrm/VrmPlimoRuntime.h"

namespace {

using Clock = std::chrono::steady_clock;

avs::bench::SampleAssets& Sample() { return avs::bench::SampleAssets::Shared(); }

struct PartRef {
  std::string bundle, asset;
};
const PartRef kOutfit[] = {
    {"head_f_0001", "head_f_0001_01.prefab"}, {"eye_f_0001", "eye_f_0001_01.prefab"},
    {"mouth_f_0001", "mouth_f_0001.prefab"},  {"hair_f_0002", "hair_f_0002.prefab"},
    {"body_f_0001", "body_f_0001_01.prefab"}, {"setup_f_0002", "setup_f_0002_01.prefab"},
};

// A dressed parts avatar, its VRM file, and that file imported as a second, VRM avatar.
struct Stage {
  engine::Player player;
  avs::AvatarManager registry;
  std::shared_ptr<engine::Prefab> common = Sample().Template("common", "avatarcommonasset.prefab");
  avs::Avatar* parts = nullptr;
  avs::Avatar* vrm = nullptr;
  std::vector<uint8_t> file;

  Stage() {
    engine::GameObject& camera = player.scene().CreateGameObject("camera");
    camera.AddComponent<engine::Camera>().isMain = true;
    camera.transform().setPosition({0.6f, 1.4f, -1.5f});
    engine::GameObject& go = Sample().Template("avatar_f_model", "avatar.prefab")->Instantiate(player.scene());
    parts = go.GetComponent<avs::Avatar>();
    parts->Build(*common->GetComponent<avs::AvatarCommonAsset>());
    parts->Init();
    registry[0]->SetAvatar(parts);
    for (const auto& p : kOutfit) registry.SetParts(*parts, *Sample().Template(p.bundle, p.asset), {});
    player.scene().FlushDestroys();
    player.Step(1.0f / 60.0f);
    auto bytes = avs::VrmExporter::Export(*parts);
    if (!bytes) throw std::runtime_error("export: " + bytes.error());
    file = std::move(*bytes);
    vrm = Import();
  }
  avs::Avatar* Import() {
    auto root = avs::VrmPlimoRuntime::Import(file, {}, "vrm", player.scene());
    if (!root) throw std::runtime_error("import: " + root.error());
    (*root)->SetActive(true);
    avs::Avatar* a = (*root)->GetComponent<avs::Avatar>();
    a->Build(*common->GetComponent<avs::AvatarCommonAsset>());
    a->Init();
    return a;
  }
};

void BM_VrmFaceFrame(benchmark::State& state) {
  Stage stage;
  auto* face = stage.vrm->gameObject().GetComponent<avs::VrmPlimoBuilder>();
  face->SetGaze(true);
  int frame = 0;
  auto step = [&] {
    const float t = float(frame % 60) / 60.0f;
    static constexpr std::string_view vowels[] = {"a", "i", "u", "e", "o"};
    face->SetMouthWeight(vowels[frame / 7 % 5], t);
    face->SetBlink(t, t);
    if (frame % 30 == 0)
      face->SetEmotion(frame % 60 ? avs::EmotionType::Happy : avs::EmotionType::Normal, avs::EmotionSubType::All);
    face->Step(1.0f / 60.0f);
    ++frame;
  };
  for (int i = 0; i < 120; ++i) step();  // warm
  uint64_t allocations = 0;
  double seconds = 0;
  for (auto _ : state) {
    const uint64_t before = bench::AllocationCount();
    const auto start = Clock::now();
    step();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    allocations += bench::AllocationCount() - before;
  }
  state.counters["ns_per_frame"] = seconds * 1e9 / double(state.iterations());
  state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
  state.counters["gazing"] = face->lookAt() && face->lookAt()->hasTarget();
}
BENCHMARK(BM_VrmFaceFrame);

void BM_VrmExportImport(benchmark::State& state) {
  Stage stage;
  double exportSeconds = 0, importSeconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto bytes = avs::VrmExporter::Export(*stage.parts);
    exportSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(bytes);
    start = Clock::now();
    auto root = avs::VrmPlimoRuntime::Import(stage.file, {}, "vrm", stage.player.scene());
    importSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (root) stage.player.scene().DestroyImmediate(**root);
  }
  state.counters["export_ms"] = exportSeconds * 1e3 / double(state.iterations());
  state.counters["import_ms"] = importSeconds * 1e3 / double(state.iterations());
  state.counters["file_bytes"] = double(stage.file.size());
}
BENCHMARK(BM_VrmExportImport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
