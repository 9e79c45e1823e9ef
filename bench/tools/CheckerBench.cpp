// The avatar checker with the sample catalogue's default avatar loaded, on the software renderer:
//   one frame of the checker's loop (presses, scene step, and every 15th frame the picture of the main
//   camera rendered and encoded as PNG), averaged over its 15-frame cycle;
//   the page's two polls over loopback HTTP: the picture (with its bytes) and an empty line read.
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "tools/avatar-checker/CheckerApp.h"
#include "tools/avatar-checker/CheckerServer.h"
#include "tools/avatar-sample-catalogue/SampleCatalogue.h"

namespace {

namespace fs = std::filesystem;

struct Checker {
  fs::path folder = fs::temp_directory_path() / ("avs_bench_checker_" + std::to_string(::getpid()));
  avs::CheckerServer server;
  std::unique_ptr<avs::CheckerApp> app;
  int port = 0;

  Checker() {
    if (auto generated = avs::SampleCatalogue::Generate(folder); !generated)
      throw std::runtime_error(generated.error());
    engine::Settings::Current().cacheFolder = (folder / "cache").string();
    const auto bound = server.Start(0);
    if (!bound) throw std::runtime_error(bound.error());
    port = *bound;
    app = std::make_unique<avs::CheckerApp>(server);
    // Quiet: the benchmark's output is its table.
    engine::Debug::SetSink([](engine::LogType, std::string_view) {});
    if (auto opened = app->Open(folder, false); !opened) throw std::runtime_error(opened.error());
    for (int i = 0; i < 120; ++i) app->Frame();  // start-up: bundles, the default avatar, pictures
  }
  ~Checker() {
    app.reset();
    server.Stop();
    fs::remove_all(folder);
  }
  static Checker& Shared() {
    static Checker checker;
    return checker;
  }
};

void BM_CheckerFrame(benchmark::State& state) {
  auto& checker = Checker::Shared();
  for (auto _ : state) checker.app->Frame();
}
BENCHMARK(BM_CheckerFrame)->Iterations(150)->Unit(benchmark::kMillisecond);

void BM_CheckerPicturePoll(benchmark::State& state) {
  auto& checker = Checker::Shared();
  httplib::Client client("127.0.0.1", checker.port);
  size_t bytes = 0;
  for (auto _ : state) {
    auto res = client.Get("/api/frame.png");
    if (!res || res->status != 200) {
      state.SkipWithError("no picture");
      break;
    }
    bytes += res->body.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["png_bytes"] =
      static_cast<double>(bytes) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_CheckerPicturePoll)->Unit(benchmark::kMicrosecond);

void BM_CheckerLinesPoll(benchmark::State& state) {
  auto& checker = Checker::Shared();
  httplib::Client client("127.0.0.1", checker.port);
  for (auto _ : state) {
    auto res = client.Get("/api/lines?from=1000000000");
    benchmark::DoNotOptimize(res);
  }
}
BENCHMARK(BM_CheckerLinesPoll)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
