// Avatar descriptions: parsing the example (µs), and a whole LoadAvatarModel of it from the sample
// catalogue on a loopback server (ms, frames, peak memory).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include <httplib.h>

#include "bench/support/AllocationCounter.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/messaging/CommandTable.h"
#include "engine/net/WebClient.h"
#include "scene/AvatarSceneManager.h"
#include "scene/SceneSetup.h"

namespace {

const std::string kExample =
    "avatar_f_model,Avatar.prefab;Mouth,mouth_f_0001,mouth_f_0001_01.prefab:Head,head_f_0001,head_f_0001_01.prefab:"
    "Tops,tops_f_0002,tops_f_0002_01.prefab:Bottoms,bottoms_f_0002,bottoms_f_0002_01.prefab:"
    "Body,body_f_0001,body_f_0001_01.prefab:Eye,eye_f_0001_01,eye_f_0001_01_01.prefab:"
    "Hair,hair_f_0002,hair_f_0002.prefab;SetBoneScale:f_Small;SetGender:Female;SetAvatarActive:false";

struct LastLine final : engine::HostBridge {
  std::vector<std::string> lines;
  void sendMessage(const std::string& text) override { lines.push_back(text); }
  void sendCallbackMessage(const std::string&) override {}
};

void BM_ParseExampleDescription(benchmark::State& state) {
  engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  engine::Player player;
  auto& manager = avs::SceneSetup::Build(player, std::make_shared<LastLine>());
  auto* updater = manager.gameObject().GetComponent<avs::AvatarUpdateController>();
  for (auto _ : state) {
    auto c = updater->ParseCommand(kExample, avs::AvatarUpdateCommand::Type::LoadAvatar, 0, nullptr);
    benchmark::DoNotOptimize(c);
    c->ReleaseTickets();
  }
}
BENCHMARK(BM_ParseExampleDescription)->Unit(benchmark::kMicrosecond);

// The longest frame (Player::Step alone, without the waits between frames) seen by FramesUntil.
double longestFrameSeconds = 0;

// Runs frames until the bridge has `count` lines; returns the frames it took.
int FramesUntil(engine::Player& player, LastLine& bridge, size_t count) {
  int frames = 0;
  while (bridge.lines.size() < count && frames < 6000) {
    if (engine::WebClient::Main().busy()) engine::WebClient::Main().WaitForActivity(1.0 / 60);
    const auto start = std::chrono::steady_clock::now();
    player.Step(1.0f / 60.0f);
    longestFrameSeconds =
        std::max(longestFrameSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ++frames;
  }
  return frames;
}

void BM_LoadAvatarModelFromLoopback(benchmark::State& state) {
  const char* binary = std::getenv("AVS_BINARY_DIR");
  const std::filesystem::path catalogue = std::filesystem::path(binary ? binary : "build") / "catalogue";
  if (!std::filesystem::exists(catalogue / "Android" / "Android")) {
    state.SkipWithError("no sample catalogue (set AVS_BINARY_DIR to the build folder)");
    return;
  }
  engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  const std::filesystem::path cache = std::filesystem::temp_directory_path() / "avs-bench-load-cache";
  std::filesystem::remove_all(cache);
  engine::Settings::Current().cacheFolder = cache.string();

  httplib::Server server;
  server.set_mount_point("/", catalogue.string());
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();

  engine::Player player;
  auto bridge = std::make_shared<LastLine>();
  avs::AvatarSceneManager& manager = avs::SceneSetup::Build(player, bridge);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/Android";
  engine::SendMessage(manager.gameObject(), "InitAssetBundle", url);
  FramesUntil(player, *bridge, 1);

  // 0: bundles already loaded; 1: re-initialised, bundles from the disk cache; 2: from the network.
  const int source = static_cast<int>(state.range(0));
  int64_t frames = 0;
  longestFrameSeconds = 0;
  double longest = 0;  // of the timed loads only
  for (auto _ : state) {
    if (source > 0) {
      state.PauseTiming();
      if (source == 2) engine::SendMessage(manager.gameObject(), "ClearAssetBundleCache", std::string_view("-1"));
      engine::SendMessage(manager.gameObject(), "InitAssetBundle", url);
      FramesUntil(player, *bridge, bridge->lines.size() + 1);
      state.ResumeTiming();
    }
    longestFrameSeconds = 0;
    const size_t want = bridge->lines.size() + 1;
    engine::SendMessage(manager.gameObject(), "LoadAvatarModel", kExample);
    frames += FramesUntil(player, *bridge, want);
    longest = std::max(longest, longestFrameSeconds);
  }
  state.counters["longest_frame_ms"] = longest * 1e3;
  state.counters["frames/load"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["peakRSS_MiB"] = static_cast<double>(bench::PeakResidentBytes()) / (1024.0 * 1024.0);
  state.SetLabel(bridge->lines.back().substr(0, bridge->lines.back().find(';')));
  server.stop();
  serving.join();
  std::filesystem::remove_all(cache);
}
BENCHMARK(BM_LoadAvatarModelFromLoopback)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->ArgName("source")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);

}  // namespace

BENCHMARK_MAIN();
