// The worker's share of a cold load of the example avatar's model bundle ("avatar_f_model"): every
// entry read as far as its bytes alone allow, as the bundle manager's workers do once a bundle is
// open (templates: GLB and JSON parsing, PNG textures decoded, meshes read; data assets: the JSON
// parse and the typed record read). The stages are also timed one by one on the same bytes:
//
//   BM_ParseModelBundle        the whole worker parse of the bundle's entries
//   BM_ParseModelBundleOnWorkers  the same spread over 4 threads as the bundle manager does it (wall)
//   BM_ParseModelBundleJson    engine::json::Parse of every JSON text (data assets, GLB JSON chunks)
//   BM_ReadModelBundleGlb      GlbReader::Read of every template (JSON parse and document checks)
//   BM_DecodeModelBundlePngs   DecodePng of every texture image of the templates
//   BM_ParseCatalogue          the whole worker parse of every bundle of the sample catalogue
//
// Counters: json_bytes / png_bytes / glb_bytes (the bytes each stage reads) and allocs (heap
// allocations per iteration).
#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "bench/support/SampleAssets.h"
#include "engine/content/DataAssetReader.h"
#include "engine/content/TemplateReader.h"
#include "engine/core/TaskPool.h"
#include "engine/gltf/GlbReader.h"
#include "engine/gltf/GltfImport.h"
#include "engine/json/JsonParse.h"
#include "engine/render/Png.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool IsTemplate(const std::string& name, const Bytes& bytes) {
  return name.ends_with(".prefab") ||
         (bytes.size() >= 4 && std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) == "glTF");
}

std::string_view Text(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The model bundle's entries, split by kind, with the JSON texts and PNG images inside them.
struct ModelBundle {
  std::vector<std::pair<std::string, const Bytes*>> templates, data;
  std::vector<std::string_view> jsonTexts;
  std::vector<Bytes> pngs;
  size_t glbBytes = 0, jsonBytes = 0, pngBytes = 0;

  ModelBundle() {
    const auto& bundle = avs::bench::SampleAssets::Shared().bundles().at("avatar_f_model");
    for (const auto& [name, bytes] : bundle.entries) {
      if (IsTemplate(name, bytes)) {
        templates.emplace_back(name, &bytes);
        glbBytes += bytes.size();
        // The JSON chunk follows the 12-byte header and its 8-byte chunk header.
        uint32_t length = 0;
        std::memcpy(&length, bytes.data() + 12, 4);
        jsonTexts.emplace_back(reinterpret_cast<const char*>(bytes.data()) + 20, length);
        auto doc = engine::GlbReader::Read(bytes);
        if (!doc) throw std::runtime_error(doc.error());
        for (const auto& t : doc->textures) {
          auto image = engine::GltfImport::ImageBytes(*doc, t.source);
          pngs.emplace_back(image.begin(), image.end());
          pngBytes += image.size();
        }
      } else {
        data.emplace_back(name, &bytes);
        jsonTexts.push_back(Text(bytes));
      }
    }
    for (std::string_view t : jsonTexts) jsonBytes += t.size();
  }
};

const ModelBundle& Model() {
  static const ModelBundle bundle;
  return bundle;
}

template <class F>
void Run(benchmark::State& state, F&& body) {
  body();  // warm
  uint64_t allocations = 0;
  for (auto _ : state) {
    uint64_t before = bench::AllocationCount();
    body();
    allocations += bench::AllocationCount() - before;
  }
  state.counters["allocs"] = double(allocations) / double(state.iterations());
}

void BM_ParseModelBundle(benchmark::State& state) {
  const ModelBundle& m = Model();
  const auto glbLimits = engine::TemplateReader::Limits();
  const auto jsonLimits = engine::json::Limits::FromSettings();
  Run(state, [&] {
    for (const auto& [name, bytes] : m.templates) {
      auto source = engine::TemplateReader::Parse(*bytes, name, glbLimits);
      if (!source->document || !source->texturesRead) state.SkipWithError("template did not parse");
      benchmark::DoNotOptimize(source);
    }
    for (const auto& [name, bytes] : m.data) {
      auto parsed = engine::DataAssetReader::Parse(Text(*bytes), name, jsonLimits);
      if (!parsed->asset) state.SkipWithError("data asset did not parse");
      benchmark::DoNotOptimize(parsed);
    }
  });
  state.counters["entries"] = double(m.templates.size() + m.data.size());
  state.counters["glb_bytes"] = double(m.glbBytes);
}

// BM_ParseModelBundle with the bundle manager's workers: the entries are parts of one ForEach, the
// template's reads spread over the threads the other entries leave free.
void BM_ParseModelBundleOnWorkers(benchmark::State& state) {
  const ModelBundle& m = Model();
  const auto glbLimits = engine::TemplateReader::Limits();
  const auto jsonLimits = engine::json::Limits::FromSettings();
  engine::TaskPool workers(3);                                              // with this thread, the manager's 4 workers
  std::vector<std::pair<std::string, const Bytes*>> entries = m.templates;  // the largest entry first, as there
  entries.insert(entries.end(), m.data.begin(), m.data.end());
  Run(state, [&] {
    workers.ForEach(entries.size(), [&](size_t i) {
      const auto& [name, bytes] = entries[i];
      if (i < m.templates.size()) {
        auto source = engine::TemplateReader::Parse(*bytes, name, glbLimits, 4096, 0, &workers);
        if (!source->document || !source->texturesRead) state.SkipWithError("template did not parse");
        benchmark::DoNotOptimize(source);
      } else {
        auto parsed = engine::DataAssetReader::Parse(Text(*bytes), name, jsonLimits);
        if (!parsed->asset) state.SkipWithError("data asset did not parse");
        benchmark::DoNotOptimize(parsed);
      }
    });
  });
  state.counters["entries"] = double(entries.size());
  state.counters["glb_bytes"] = double(m.glbBytes);
}

// The worker parse of every bundle of the sample catalogue (parts with larger textures among them).
void BM_ParseCatalogue(benchmark::State& state) {
  const auto& bundles = avs::bench::SampleAssets::Shared().bundles();
  const auto glbLimits = engine::TemplateReader::Limits();
  const auto jsonLimits = engine::json::Limits::FromSettings();
  size_t bytes = 0, entries = 0;
  for (const auto& [name, bundle] : bundles) {
    bytes += bundle.ContentSize();
    entries += bundle.entries.size();
  }
  Run(state, [&] {
    for (const auto& [bundleName, bundle] : bundles) {
      for (const auto& [name, entry] : bundle.entries) {
        if (IsTemplate(name, entry))
          benchmark::DoNotOptimize(engine::TemplateReader::Parse(entry, name, glbLimits));
        else
          benchmark::DoNotOptimize(engine::DataAssetReader::Parse(Text(entry), name, jsonLimits));
      }
    }
  });
  state.counters["entries"] = double(entries);
  state.counters["content_bytes"] = double(bytes);
}

void BM_ParseModelBundleJson(benchmark::State& state) {
  const ModelBundle& m = Model();
  const auto limits = engine::json::Limits::FromSettings();
  Run(state, [&] {
    for (std::string_view text : m.jsonTexts) {
      auto parsed = engine::json::Parse(text, limits);
      if (!parsed) state.SkipWithError("JSON did not parse");
      benchmark::DoNotOptimize(parsed);
    }
  });
  state.counters["json_bytes"] = double(m.jsonBytes);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(m.jsonBytes));
}

void BM_ReadModelBundleGlb(benchmark::State& state) {
  const ModelBundle& m = Model();
  const auto limits = engine::TemplateReader::Limits();
  Run(state, [&] {
    for (const auto& [name, bytes] : m.templates) {
      auto doc = engine::GlbReader::Read(*bytes, limits);
      if (!doc) state.SkipWithError("GLB did not read");
      benchmark::DoNotOptimize(doc);
    }
  });
  state.counters["glb_bytes"] = double(m.glbBytes);
}

void BM_DecodeModelBundlePngs(benchmark::State& state) {
  const ModelBundle& m = Model();
  Run(state, [&] {
    for (const Bytes& png : m.pngs) {
      auto image = engine::DecodePng(png.data(), png.size());
      if (!image) state.SkipWithError("PNG did not decode");
      benchmark::DoNotOptimize(image);
    }
  });
  state.counters["png_bytes"] = double(m.pngBytes);
  state.counters["pngs"] = double(m.pngs.size());
}

BENCHMARK(BM_ParseModelBundle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseModelBundleOnWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ParseCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseModelBundleJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadModelBundleGlb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeModelBundlePngs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
