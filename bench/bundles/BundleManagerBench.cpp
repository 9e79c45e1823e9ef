// The asset-bundle manager loading 150 small bundles from a loopback catalogue server, requests in
// parallel: with a cold download cache (every bundle downloaded, checked and stored) and a warm one
// (every bundle read back from disk and checked). The baseline, measured in the same run, is the web
// client fetching the same 150 files with nothing else done; "vs_raw" is the load time over it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/bundles/AssetBundleManager.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/bundles/DownloadCache.h"
#include "engine/net/WebClient.h"
#include "tests/engine/bundles/BundleCatalogueServer.h"

namespace {

namespace fs = std::filesystem;
constexpr int kBundles = 150;
constexpr size_t kEntryBytes = 4 * 1024;

std::string Name(int i) { return "bundle_" + std::to_string(i); }

struct Fixture {
  avs::testing::BundleCatalogueServer catalogue;
  fs::path cache = fs::temp_directory_path() / ("avs-bundles-bench-" + std::to_string(::getpid()));

  Fixture() {
    for (int i = 0; i < kBundles; ++i) {
      std::string json = "{\"index\": " + std::to_string(i) + ", \"pad\": \"";
      json += std::string(kEntryBytes - json.size() - 2, 'x') + "\"}";
      catalogue.Put(Name(i), {{"data.json", json}});
    }
    catalogue.Start();
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(cache, ec);
  }
};

std::unique_ptr<Fixture> fixture;

Fixture& Shared() {
  if (!fixture) fixture = std::make_unique<Fixture>();
  return *fixture;
}

// The frame loop's network part.
void RunUntil(engine::WebClient& web, const std::function<bool()>& done) {
  for (int frame = 0; frame < 100000 && !done(); ++frame) {
    web.Poll();
    if (!done()) web.WaitForActivity(1.0 / 60);
  }
}

double RawSeconds(engine::WebClient& web) {
  auto& f = Shared();
  auto start = std::chrono::steady_clock::now();
  std::vector<std::shared_ptr<engine::WebRequest>> requests;
  for (int i = 0; i < kBundles; ++i) requests.push_back(web.Get(f.catalogue.BaseUrl() + "/" + Name(i)));
  RunUntil(web, [&] { return !web.busy(); });
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of a few raw batches: the baseline of the ratio.
double RawBaseline() {
  static double seconds = [] {
    engine::WebClient web;
    std::vector<double> runs;
    for (int i = 0; i < 7; ++i) runs.push_back(RawSeconds(web));
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
  }();
  return seconds;
}

void RawFetch(benchmark::State& state) {
  engine::WebClient web;
  double total = 0;
  for (auto _ : state) {
    double s = RawSeconds(web);
    state.SetIterationTime(s);
    total += s;
  }
  state.counters["bundles/s"] = double(kBundles) * double(state.iterations()) / total;
}
BENCHMARK(RawFetch)->Name("Raw150/web_client")->Unit(benchmark::kMillisecond)->UseManualTime();

void LoadBundles(benchmark::State& state) {
  const bool warm = state.range(0) == 1;
  auto& f = Shared();
  const double baseline = RawBaseline();
  engine::WebClient web;
  int64_t failures = 0;
  auto decrypts = std::make_shared<int>(0);
  auto makeManager = [&] {
    auto m = std::make_unique<engine::AssetBundleManager>(web);
    m->SetCacheFolder(f.cache.string());
    (void)m->SetBaseDownloadingURL(f.catalogue.BaseUrl());
    m->SetProtectedBundles(avs::testing::BundleCatalogueServer::Protection(decrypts));
    auto init = m->Initialize();
    RunUntil(web, [&] { return init->done; });
    return m;
  };
  if (warm) {  // fill the cache once
    auto m = makeManager();
    std::vector<engine::AssetBundleManager::OperationPtr> ops;
    for (int i = 0; i < kBundles; ++i) ops.push_back(m->LoadAsset(Name(i), "data.json", false));
    RunUntil(web, [&] { return !m->busy(); });
  }
  double total = 0;
  const uint64_t allocationsBefore = bench::AllocationCount();
  for (auto _ : state) {
    auto m = makeManager();  // a new manager: nothing loaded yet, the manifest fetched
    if (!warm) m->PruneCache(-1);
    auto start = std::chrono::steady_clock::now();
    std::vector<engine::AssetBundleManager::OperationPtr> ops;
    ops.reserve(kBundles);
    for (int i = 0; i < kBundles; ++i) ops.push_back(m->LoadAsset(Name(i), "data.json", false));
    RunUntil(web, [&] { return !m->busy(); });
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s;
    for (const auto& op : ops) failures += !op->asset;
  }
  state.counters["bundles/s"] = double(kBundles) * double(state.iterations()) / total;
  state.counters["vs_raw"] = total / double(state.iterations()) / baseline;
  state.counters["allocs/bundle"] =
      double(bench::AllocationCount() - allocationsBefore) / double(kBundles * state.iterations());
  state.counters["failures"] = double(failures);
}
BENCHMARK(LoadBundles)->Name("Load150/warm_cache")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The 30-day scan an initialisation asks for: a cache folder of N recent copies, of which none
// expires (the listing and a time stamp per file; nothing is deleted). later:0 is the listing as a
// caller of Prune waits for it, later:1 what a caller of PruneLater waits for (the listing then runs
// on the cache's own thread, waited for outside the timing).
void PruneRecentCache(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("avs-prune-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const engine::DownloadCache cache(folder);
  const std::string hash(64, 'a');
  for (int i = 0; i < state.range(0); ++i) {
    const uint8_t byte = 0;
    (void)cache.Store(Name(i), hash, std::span<const uint8_t>(&byte, 1));
  }
  const bool later = state.range(1) == 1;
  size_t removed = 0;
  for (auto _ : state) {
    if (!later) {
      removed += cache.Prune(30 * 24 * 3600);
      continue;
    }
    const std::shared_future<size_t> count = cache.PruneLater(30 * 24 * 3600);
    state.PauseTiming();
    removed += count.get();
    state.ResumeTiming();
  }
  state.counters["removed"] = double(removed);
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(PruneRecentCache)
    ->Name("Prune30Days")
    ->ArgNames({"files", "later"})
    ->ArgsProduct({{100, 500, 2000}, {0, 1}})
    ->Iterations(100)  // each PruneLater's listing is waited for outside the timing
    ->Unit(benchmark::kMicrosecond);

// What a manifest's arrival costs the thread that reads it: a manifest of N bundles (each but the
// first needing "common" and the one before it), opened from its bundle bytes, read, and checked
// for problems.
void ReadManifest(benchmark::State& state) {
  engine::BundleManifest manifest;
  const std::string hash(64, 'a');
  manifest.Set({"common", hash, 1000, {}});
  manifest.Set({Name(0), hash, 1000, {"common"}});
  for (int i = 1; i < state.range(0); ++i) manifest.Set({Name(i), hash, 1000, {"common", Name(i - 1)}});
  const std::vector<uint8_t> bytes = manifest.WriteBundle();
  for (auto _ : state) {
    auto read = engine::BundleManifest::ReadBundleBytes(bytes);
    if (!read) {
      state.SkipWithError(read.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(read->Problems());
  }
  state.counters["manifest_bytes"] = double(bytes.size());
}
BENCHMARK(ReadManifest)->Name("ReadManifest/bundles")->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fixture.reset();  // stops the loopback server before exit
  return 0;
}
