// The checker's random avatars on the sample catalogue (a "file://" base, so the bundles come off
// the disk): the time to dress one avatar (a random UpdateAllParts until its answer), the frames it
// takes, and the heap in use before and after the timed avatars (mallinfo2: flat when nothing leaks).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "bench/support/AllocationCounter.h"
#include "checker/AvatarChecker.h"
#include "checker/AvatarCheckerSerializer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/messaging/CommandTable.h"
#include "engine/net/WebClient.h"
#include "engine/time/Player.h"
#include "scene/SceneSetup.h"

namespace {

namespace fs = std::filesystem;

// The host side: hands every line to the checker, as the tool's own bridge does.
struct ToChecker final : engine::HostBridge {
  avs::AvatarChecker* checker = nullptr;
  bool loaded = false;  // the start-up avatar answered
  void sendMessage(const std::string& text) override {
    loaded = loaded || text.find(";LoadAvatarModel;") != std::string::npos;
    if (checker) checker->OnCallback(text);
  }
  void sendCallbackMessage(const std::string& text) override { sendMessage(text); }
};

int FramesUntil(engine::Player& player, const std::function<bool()>& done) {
  int frames = 0;
  while (!done() && frames < 6000) {
    if (engine::WebClient::Main().busy()) engine::WebClient::Main().WaitForActivity(1.0 / 60);
    player.Step(1.0f / 60.0f);
    ++frames;
  }
  return frames;
}

void BM_RandomAvatar(benchmark::State& state) {
  const char* binary = std::getenv("AVS_BINARY_DIR");
  const fs::path catalogue = fs::absolute(fs::path(binary ? binary : "build") / "catalogue");
  avs::AvatarCheckerSerializer asset;
  if (!fs::exists(catalogue / "Android" / "Android") || !asset.Load(catalogue / "checker-commands.json")) {
    state.SkipWithError("no sample catalogue (set AVS_BINARY_DIR to the build folder)");
    return;
  }
  engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  engine::Player player;
  auto bridge = std::make_shared<ToChecker>();
  avs::SceneSetup::Build(player, bridge);
  auto& checker = player.scene().CreateGameObject("AvatarChecker").AddComponent<avs::AvatarChecker>();
  checker.catalogue = asset.GetCommands();
  checker.baseAddress = "file://" + catalogue.lexically_normal().string() + "/Android/";
  checker.useCustomAvatarDefault = false;
  bridge->checker = &checker;
  player.scene().StartPending();
  checker.StartUp();
  FramesUntil(player, [&] { return bridge->loaded; });
  // Warm: the model and a few dozen avatars, so that every part's bundle is cached.
  for (int i = 0; i < 60; ++i) {
    const size_t before = checker.updatesAnswered();
    checker.RandomAvatar("1");
    FramesUntil(player, [&] { return checker.updatesAnswered() > before; });
  }
  const long long heapBefore = static_cast<long long>(mallinfo2().uordblks);
  int64_t frames = 0;
  for (auto _ : state) {
    const size_t before = checker.updatesAnswered();
    checker.RandomAvatar("1");
    frames += FramesUntil(player, [&] { return checker.updatesAnswered() > before; });
  }
  const long long heapAfter = static_cast<long long>(mallinfo2().uordblks);
  state.counters["frames/avatar"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["heap_before_KiB"] = static_cast<double>(heapBefore) / 1024.0;
  state.counters["heap_growth_KiB"] = static_cast<double>(heapAfter - heapBefore) / 1024.0;
  state.counters["peakRSS_MiB"] = static_cast<double>(bench::PeakResidentBytes()) / (1024.0 * 1024.0);
  engine::Debug::SetSink({});
}
BENCHMARK(BM_RandomAvatar)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
