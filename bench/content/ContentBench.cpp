// Reading and building model templates of the sample catalogue: the avatar model
// ("avatar_f_model"/"Avatar.prefab", skeleton, eleven renderers, blend shapes, textures) and one part
// (the hair "hair_f_0001"), each read from GLB bytes into a Prefab and instantiated into a live
// scene.
//
// Counters: us_per_load (wall time of one read or instantiate), allocs_per_load, glb_bytes (the
// entry's size) and resident_bytes (heap still held by one loaded template, from malloc's own
// accounting). The baseline in the same run is the GLB layer alone: glb_parse is our checked GLB
// reader, tinygltf_parse the tinygltf library on the same bytes (images not decoded by either), so
// tinygltf_over_ours > 1 means our reader is faster.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

#include <malloc.h>
#include <tiny_gltf.h>

#include "bench/support/AllocationCounter.h"
#include "engine/content/DataAssetReader.h"
#include "engine/content/TemplateReader.h"
#include "engine/gltf/GlbReader.h"
#include "scene/SceneTypes.h"
#include "tools/avatar-sample-catalogue/SampleCatalogue.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Catalogue {
  std::map<std::string, avs::BundleSource> bundles;
  Catalogue() {
    avs::SceneTypes::Register();
    auto list = avs::SampleCatalogue::Build();
    if (!list) throw std::runtime_error(list.error());
    for (auto& b : *list) bundles[b.name] = std::move(b);
  }
  const std::vector<uint8_t>& Entry(const std::string& bundle, const std::string& name) const {
    return bundles.at(bundle).entries.at(name);
  }
};

const Catalogue& Sample() {
  static const Catalogue catalogue;
  return catalogue;
}

std::shared_ptr<engine::Prefab> Read(const std::string& bundle, const std::string& asset) {
  engine::TemplateReader::Options options;
  options.lookup = [bundle](std::string_view, std::string_view name) -> engine::Result<std::shared_ptr<engine::Asset>> {
    const auto& bytes = Sample().Entry(bundle, std::string(name));
    return engine::DataAssetReader::Read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                         std::string(name), {});
  };
  auto prefab = engine::TemplateReader::Read(Sample().Entry(bundle, asset), asset, options);
  if (!prefab) throw std::runtime_error(prefab.error());
  return *prefab;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

void ReadTemplate(benchmark::State& state, const std::string& bundle, const std::string& asset) {
  Read(bundle, asset);  // warm: shaders, registries
  uint64_t allocations = 0;
  double seconds = 0;
  for (auto _ : state) {
    uint64_t before = bench::AllocationCount();
    auto start = Clock::now();
    auto prefab = Read(bundle, asset);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    allocations += bench::AllocationCount() - before;
    benchmark::DoNotOptimize(prefab);
  }
  size_t heapBefore = HeapInUse();
  auto held = Read(bundle, asset);
  size_t resident = HeapInUse() - heapBefore;
  state.counters["us_per_load"] = seconds * 1e6 / double(state.iterations());
  state.counters["allocs_per_load"] = double(allocations) / double(state.iterations());
  state.counters["glb_bytes"] = double(Sample().Entry(bundle, asset).size());
  state.counters["resident_bytes"] = double(resident);
}

void InstantiateTemplate(benchmark::State& state, const std::string& bundle, const std::string& asset) {
  auto prefab = Read(bundle, asset);
  engine::Scene live;
  uint64_t allocations = 0;
  double seconds = 0;
  size_t resident = 0;
  for (auto _ : state) {
    uint64_t before = bench::AllocationCount();
    size_t heapBefore = HeapInUse();
    auto start = Clock::now();
    engine::GameObject& copy = prefab->Instantiate(live);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    allocations += bench::AllocationCount() - before;
    resident = HeapInUse() - heapBefore;
    live.DestroyImmediate(copy);
  }
  state.counters["us_per_load"] = seconds * 1e6 / double(state.iterations());
  state.counters["allocs_per_load"] = double(allocations) / double(state.iterations());
  state.counters["resident_bytes"] = double(resident);
}

void BM_ReadAvatarTemplate(benchmark::State& state) { ReadTemplate(state, "avatar_f_model", "avatar.prefab"); }
void BM_InstantiateAvatar(benchmark::State& state) { InstantiateTemplate(state, "avatar_f_model", "avatar.prefab"); }
void BM_ReadHairPart(benchmark::State& state) { ReadTemplate(state, "hair_f_0001", "hair_f_0001.prefab"); }
void BM_InstantiateHairPart(benchmark::State& state) { InstantiateTemplate(state, "hair_f_0001", "hair_f_0001.prefab"); }

// Our GLB reader against tinygltf's on the avatar model, alternately in one loop.
void BM_GlbParseVsTinyGltf(benchmark::State& state) {
  const auto& bytes = Sample().Entry("avatar_f_model", "avatar.prefab");
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                           void*) { return true; },
                        nullptr);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto doc = engine::GlbReader::Read(bytes);
    auto middle = Clock::now();
    tinygltf::Model model;
    std::string err, warn;
    bool ok = loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), unsigned(bytes.size()));
    auto end = Clock::now();
    if (!doc || !ok) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc);
    benchmark::DoNotOptimize(model);
    ours += std::chrono::duration<double>(middle - start).count();
    theirs += std::chrono::duration<double>(end - middle).count();
  }
  state.counters["glb_parse_us"] = ours * 1e6 / double(state.iterations());
  state.counters["tinygltf_parse_us"] = theirs * 1e6 / double(state.iterations());
  state.counters["tinygltf_over_ours"] = theirs / ours;
}

BENCHMARK(BM_ReadAvatarTemplate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstantiateAvatar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadHairPart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstantiateHairPart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlbParseVsTinyGltf)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
