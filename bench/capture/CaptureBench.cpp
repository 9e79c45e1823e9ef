// Captures on the software renderer, in the built scene with an avatar-sized MToon mesh (20k
// triangles, with outline) in front of the main camera:
//   CaptureScreenshot end to end (command, render, read-back, PNG encoding, file write, answer) at
//   512, 1024 and 2048 squares, with the file's bytes, beside its floor (render and read-back);
//   the same capture with frames at a real 60 per second, with the longest frame (the frame
//   thread's share); the bloom chain of the post effect at 1080 x 1920, per frame.
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PictureWriter.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderToPng.h"
#include "engine/render/ShaderRegistry.h"
#include "engine/time/Player.h"
#include "scene/AvatarSceneManager.h"
#include "scene/SceneSetup.h"
#include "view/PostEffectManager.h"

namespace {

using namespace avs;

class CountingBridge final : public engine::HostBridge {
 public:
  void sendMessage(const std::string& text) override { last = text; ++count; }
  void sendCallbackMessage(const std::string& text) override { sendMessage(text); }
  std::string last;
  int count = 0;
};

struct Stage {
  engine::Player player;
  std::shared_ptr<CountingBridge> bridge = std::make_shared<CountingBridge>();
  AvatarSceneManager& manager = SceneSetup::Build(player, bridge);
  std::string path = (std::filesystem::temp_directory_path() / ("avs_bench_capture_" + std::to_string(::getpid()) + ".png")).string();

  Stage() {
    auto mesh = engine::primitives::Sphere(0.5f, 128, 80);
    for (auto& p : mesh->positions) p = glm::vec3(p.x * 0.6f, (p.y + 0.5f) * 1.5f, p.z * 0.4f);
    mesh->RecalculateNormals();
    auto material = std::make_shared<engine::Material>(engine::ShaderRegistry::Get("VRM/MToon"));
    material->EnableKeyword("MTOON_OUTLINE_WIDTH_WORLD");
    material->SetFloat("_OutlineWidth", 0.2f);
    engine::GameObject& go = player.scene().CreateGameObject("Figure");
    go.AddComponent<engine::MeshFilter>().sharedMesh = mesh;
    go.AddComponent<engine::MeshRenderer>().sharedMaterials = {material};
  }
  ~Stage() { std::filesystem::remove(path); }

  // One CaptureScreenshot to its answer, frames driven as the desktop host drives them.
  bool Capture(int size) {
    const int before = bridge->count;
    engine::SendMessage(manager.gameObject(), "CaptureScreenshot",
                        "-1," + std::to_string(size) + "," + std::to_string(size) + "," + path);
    for (int i = 0; i < 10 && bridge->count == before; ++i) {
      player.Step(1.0f / 60);
      engine::PictureWriter::Shared().WaitIdle();
    }
    return bridge->count > before && bridge->last.rfind("Complete", 0) == 0;
  }

  // The same with frames every 1/60 s of wall time and nothing waited for between them, as a host
  // in real time runs them; counts the frames and keeps the longest Player::Step.
  bool CaptureInRealTime(int size, int& frames, double& longest) {
    using Clock = std::chrono::steady_clock;
    const int before = bridge->count;
    engine::SendMessage(manager.gameObject(), "CaptureScreenshot",
                        "-1," + std::to_string(size) + "," + std::to_string(size) + "," + path);
    frames = 0;
    longest = 0;
    for (; frames < 600 && bridge->count == before; ++frames) {
      const auto start = Clock::now();
      player.Step(1.0f / 60);
      const auto end = Clock::now();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(end - start).count());
      std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
    }
    return bridge->count > before && bridge->last.rfind("Complete", 0) == 0;
  }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

void BM_CaptureScreenshot(benchmark::State& state) {
  Stage& s = TheStage();
  const int size = static_cast<int>(state.range(0));
  if (!s.Capture(size)) {
    state.SkipWithError(("capture failed: " + s.bridge->last).c_str());
    return;
  }
  for (auto _ : state)
    if (!s.Capture(size)) state.SkipWithError("capture failed");
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(s.path));
}
BENCHMARK(BM_CaptureScreenshot)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_CaptureScreenshotInRealTime(benchmark::State& state) {
  Stage& s = TheStage();
  const int size = static_cast<int>(state.range(0));
  int frames = 0;
  double longest = 0;
  std::vector<double> longestFrames;
  double totalFrames = 0;
  for (auto _ : state) {
    if (!s.CaptureInRealTime(size, frames, longest)) state.SkipWithError("capture failed");
    longestFrames.push_back(longest);
    totalFrames += frames;
  }
  std::sort(longestFrames.begin(), longestFrames.end());
  state.counters["frames"] = totalFrames / static_cast<double>(state.iterations());
  state.counters["longest_frame_ms"] = longestFrames[longestFrames.size() / 2];  // the median capture's
}
BENCHMARK(BM_CaptureScreenshotInRealTime)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

// The floor of a capture: the draw and the read-back alone.
void BM_RenderAndReadBack(benchmark::State& state) {
  Stage& s = TheStage();
  const int size = static_cast<int>(state.range(0));
  engine::Image image;
  for (auto _ : state)
    if (auto drawn = engine::RenderPicture(s.player.scene(), size, size, image); !drawn)
      state.SkipWithError(drawn.error().c_str());
}
BENCHMARK(BM_RenderAndReadBack)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

// The post effect's bloom chain on one 1080 x 1920 picture (bright pass, blur at half and quarter
// size, combine), against a plain copy.
void Bloom(benchmark::State& state, bool bloom) {
  Stage& s = TheStage();
  auto source = engine::RenderTexture::Create(1080, 1920, false);
  auto destination = engine::RenderTexture::Create(1080, 1920, false);
  if (!source || !destination) {
    state.SkipWithError((source ? destination : source).error().c_str());
    return;
  }
  PostEffectManager* post = s.manager.postEffect();
  post->SetMaterial(bloom ? std::make_shared<engine::Material>(engine::ShaderRegistry::Get("Hidden/Bloom")) : nullptr);
  engine::Image sync;
  for (auto _ : state) {
    post->OnRenderImage(**source, **destination);
    (void)(*destination)->ReadPixels(sync);  // waits for the GPU; the same read-back in both
  }
  post->SetMaterial(nullptr);
}
void BM_Bloom1080x1920(benchmark::State& state) { Bloom(state, true); }
void BM_Copy1080x1920(benchmark::State& state) { Bloom(state, false); }
BENCHMARK(BM_Bloom1080x1920)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy1080x1920)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
