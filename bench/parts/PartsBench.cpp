// Dressing an avatar of the sample catalogue once its part templates are loaded (read in-process
// from the generated bundles, no network):
// - BM_ApplyFullDescription: every part of a full description (head, eyes, mouth, nose, brows, face
//   paint, hair, body, set, socks, shoes, two accessories) put on a built avatar; ms_per_description
//   and allocs_per_description. Baseline in the same run: instantiating the avatar model itself
//   (instantiate_ms); apply_over_instantiate is the ratio.
// - BM_DressedAvatarMemory: heap held by one avatar instantiated, built and dressed (templates
//   excluded), and its scene objects.
// - BM_RandomRedressings: 200 random re-dressings from the catalogue (seeded), each with new hair and
//   skin colours; the heap and the scene's object count averaged early (re-dressings 20-39) and late
//   (180-199): growth_bytes near zero and a steady object count mean no leaked per-renderer material
//   copies, grafts or accessories; material_copies counts the per-renderer copies held.
// - BM_ApplyManyParts/N: one description of N parts, applied at once as one update does (the full
//   description's parts over and over, or N copies of one hair element); us_per_part stays flat
//   when applying is linear in the parts, and grows with N when each part walks what the ones
//   before it left in the avatar.
// - BM_LookupsOverDressedAvatar/cast: the component lookups a load makes over a whole dressed
//   avatar (GetComponentsInChildren of the removable bones, the gadgets, the face points, the spring
//   bones, the additional bones), through ComponentCast (cast:1, what GetComponentsInChildren does)
//   and through plain dynamic_cast (cast:0), with the objects and components visited.
// - BM_FrameOfDressedAvatar: allocations and time of one frame of a dressed avatar (the per-frame
//   path: spring bones, blend-shape proxies, workers). The parts code allocates nothing per frame;
//   the engine's start queue re-queues the components of hidden objects (the garments not shown)
//   every frame, which is what allocs_per_frame counts today.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>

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
#include "engine/render/Renderer.h"
#include "engine/springbone/SpringBone.h"
#include "engine/time/Player.h"
#include "motion/FacePointTransform.h"
#include "motion/TriggerableGadget.h"
#include "parts/body/AdditionalBone.h"
#include "parts/body/RemovableBone.h"
#include "scene/SceneTypes.h"
#include "tools/avatar-sample-catalogue/CatalogueNaming.h"
#include "tools/avatar-sample-catalogue/SampleCatalogue.h"

namespace {

using Clock = std::chrono::steady_clock;

avs::bench::SampleAssets& Sample() { return avs::bench::SampleAssets::Shared(); }

size_t HeapInUse() { return mallinfo2().uordblks; }

struct PartRef {
  std::string bundle, asset;
  std::vector<std::string> options;
};

const std::vector<PartRef> kFullDescription = {
    {"head_f_0001", "head_f_0001_01.prefab"},      {"eye_f_0001", "eye_f_0001_01.prefab"},
    {"mouth_f_0001", "mouth_f_0001.prefab"},       {"nose_f_0001", "nose_f_0001_01.prefab"},
    {"brow_f_0001", "brow_f_0001_01.prefab"},      {"facepaint_f_0001", "facepaint_f_0001_01.prefab"},
    {"hair_f_0002", "hair_f_0002.prefab"},         {"body_f_0001", "body_f_0001_01.prefab"},
    {"setup_f_0002", "setup_f_0002_01.prefab"},    {"socks_f_0001", "socks_f_0001_01.prefab"},
    {"shoes_f_0001", "shoes_f_0001_01.prefab"},
    {"accessory_cap_c_0002", "accessory_cap_c_0002_01.prefab", {"headtop"}},
    {"accessory_neck_c_0001", "accessory_neck_c_0001_01.prefab", {"neckorigin"}},
};

// One avatar in a live scene, built with the common asset.
struct Stage {
  engine::Player player;
  avs::AvatarManager registry;
  avs::Avatar* avatar = nullptr;
  std::shared_ptr<engine::Prefab> common = Sample().Template("common", "avatarcommonasset.prefab");
  std::shared_ptr<engine::Prefab> model = Sample().Template("avatar_f_model", "avatar.prefab");

  void Make() {
    engine::GameObject& go = model->Instantiate(player.scene());
    avatar = go.GetComponent<avs::Avatar>();
    avatar->Build(*common->GetComponent<avs::AvatarCommonAsset>());
    avatar->Init();
    registry[0]->SetAvatar(avatar);
  }
  // The parts as one update puts them.
  void Put(const std::vector<PartRef>& parts) {
    std::vector<avs::AvatarManager::PartToPut> puts;
    puts.reserve(parts.size());
    for (const auto& p : parts) puts.push_back({Sample().Template(p.bundle, p.asset).get(), &p.options});
    registry.SetParts(*avatar, puts);
  }
  void Dress(const std::vector<PartRef>& parts) {
    Put(parts);
    player.scene().FlushDestroys();
  }
};

void BM_ApplyFullDescription(benchmark::State& state) {
  Stage stage;
  for (const auto& p : kFullDescription) Sample().Template(p.bundle, p.asset);
  stage.Make();
  stage.Dress(kFullDescription);
  double seconds = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = bench::AllocationCount();
    const auto start = Clock::now();
    stage.Dress(kFullDescription);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    allocations += bench::AllocationCount() - before;
  }
  // Baseline: instantiating the avatar model template.
  double instantiate = 0;
  const int rounds = 20;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    engine::GameObject& copy = stage.model->Instantiate(stage.player.scene());
    instantiate += std::chrono::duration<double>(Clock::now() - start).count();
    stage.player.scene().DestroyImmediate(copy);
  }
  const double perDescription = seconds / double(state.iterations());
  state.counters["ms_per_description"] = perDescription * 1e3;
  state.counters["allocs_per_description"] = double(allocations) / double(state.iterations());
  state.counters["instantiate_ms"] = instantiate / rounds * 1e3;
  state.counters["apply_over_instantiate"] = perDescription / (instantiate / rounds);
}
BENCHMARK(BM_ApplyFullDescription)->Unit(benchmark::kMillisecond);

void BM_DressedAvatarMemory(benchmark::State& state) {
  for (const auto& p : kFullDescription) Sample().Template(p.bundle, p.asset);
  for (auto _ : state) {
    Stage stage;
    stage.player.Step(1.0f / 60.0f);
    const size_t objectsBefore = stage.player.scene().objectCount();
    const size_t heapBefore = HeapInUse();
    stage.Make();
    stage.Dress(kFullDescription);
    stage.player.Step(1.0f / 60.0f);
    state.counters["dressed_avatar_bytes"] = double(HeapInUse() - heapBefore);
    state.counters["scene_objects"] = double(stage.player.scene().objectCount() - objectsBefore);
  }
}
BENCHMARK(BM_DressedAvatarMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// A random female outfit: one part of each kind, and one accessory for each attach point.
std::vector<PartRef> RandomOutfit(std::mt19937& random) {
  std::vector<PartRef> out;
  auto pick = [&](const std::string& type, std::string letters, std::vector<std::string> options = {}) {
    std::vector<std::pair<std::string, std::string>> candidates;
    for (const auto& part : avs::CatalogueNaming::Parts(type))
      if (letters.find(part.gender) != std::string::npos)
        for (const auto& asset : part.assets()) candidates.emplace_back(part.bundle(), asset);
    const auto& [bundle, asset] = candidates[random() % candidates.size()];
    out.push_back({bundle, asset, options});
  };
  for (const char* type : {"head", "eye", "mouth", "nose", "brow", "facepaint", "hair", "body", "socks", "shoes"})
    pick(type, "fc");
  if (random() % 2) pick("setup", "fc");
  else pick("tops", "f"), pick("bottoms", "f");
  const std::pair<const char*, const char*> accessories[] = {
      {"cap", "headtop"}, {"glasses", "eyefront"}, {"neck", "neckorigin"}, {"wings", "spineback"}, {"pet", "pet"}};
  for (const auto& [kind, point] : accessories) pick(random() % 3 ? kind : "none", "c", {point});
  return out;
}

size_t OwnedMaterialCopies(engine::Scene& scene) {
  size_t n = 0;
  for (auto* r : scene.FindObjectsOfType<engine::Renderer>(true))
    for (const auto& m : r->sharedMaterials) n += m && r->OwnsMaterial(m.get());
  return n;
}

void BM_RandomRedressings(benchmark::State& state) {
  std::mt19937 random(7);
  std::vector<std::vector<PartRef>> outfits;
  for (int i = 0; i < 200; ++i) outfits.push_back(RandomOutfit(random));
  for (const auto& outfit : outfits)
    for (const auto& p : outfit) Sample().Template(p.bundle, p.asset);  // every template loaded first
  auto colour = [&] { return engine::Color{float(random() % 256) / 255, float(random() % 256) / 255, float(random() % 256) / 255, 1}; };
  for (auto _ : state) {
    Stage stage;
    stage.Make();
    // Heap and objects averaged over re-dressings 20-39 and 180-199, so that one outfit's size
    // does not read as growth.
    double heapEarly = 0, heapLate = 0, objectsEarly = 0, objectsLate = 0;
    size_t copiesEarly = 0;
    const auto start = Clock::now();
    for (size_t i = 0; i < outfits.size(); ++i) {
      stage.Dress(outfits[i]);
      stage.avatar->SetHairColor(colour());
      stage.avatar->SetSkinColor(colour());
      stage.player.Step(1.0f / 60.0f);
      const double heap = double(HeapInUse()), objects = double(stage.player.scene().objectCount());
      if (i >= 20 && i < 40) heapEarly += heap / 20, objectsEarly += objects / 20;
      if (i >= 180) heapLate += heap / 20, objectsLate += objects / 20;
      if (i == 39) copiesEarly = OwnedMaterialCopies(stage.player.scene());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["ms_per_redress"] = seconds * 1e3 / double(outfits.size());
    state.counters["heap_early"] = heapEarly;
    state.counters["growth_bytes"] = heapLate - heapEarly;
    state.counters["objects_early"] = objectsEarly;
    state.counters["objects_late"] = objectsLate;
    state.counters["material_copies_early"] = double(copiesEarly);
    state.counters["material_copies_late"] = double(OwnedMaterialCopies(stage.player.scene()));
  }
}
BENCHMARK(BM_RandomRedressings)->Unit(benchmark::kMillisecond)->Iterations(1);

void ApplyMany(benchmark::State& state, const std::vector<PartRef>& cycle) {
  const size_t n = size_t(state.range(0));
  for (const auto& p : cycle) Sample().Template(p.bundle, p.asset);
  Stage stage;
  stage.Make();
  stage.Dress(kFullDescription);
  std::vector<PartRef> description;
  for (size_t i = 0; i < n; ++i) description.push_back(cycle[i % cycle.size()]);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    stage.Put(description);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    stage.player.Step(1.0f / 60.0f);  // the frame after the update: deferred destroys done
    state.ResumeTiming();
  }
  state.counters["us_per_part"] = seconds * 1e6 / double(state.iterations()) / double(n);
  state.counters["scene_objects"] = double(stage.player.scene().objectCount());
}

void BM_ApplyManyParts(benchmark::State& state) { ApplyMany(state, kFullDescription); }
BENCHMARK(BM_ApplyManyParts)->Arg(13)->Arg(52)->Arg(208)->Unit(benchmark::kMillisecond);

void BM_ApplyManyHairs(benchmark::State& state) { ApplyMany(state, {{"hair_f_0002", "hair_f_0002.prefab"}}); }
BENCHMARK(BM_ApplyManyHairs)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// The components of `root`'s tree that are a T, as GetComponentsInChildren finds them but through
// dynamic_cast.
template <class T>
size_t DynamicCastLookup(const engine::GameObject& root) {
  std::vector<T*> out;
  root.Visit(true, [&](const engine::GameObject& go) {
    for (const auto& c : go.components())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return true;
  });
  return out.size();
}

void BM_LookupsOverDressedAvatar(benchmark::State& state) {
  Stage stage;
  for (const auto& p : kFullDescription) Sample().Template(p.bundle, p.asset);
  stage.Make();
  stage.Dress(kFullDescription);
  const engine::GameObject& root = stage.avatar->gameObject();
  const bool componentCast = state.range(0) == 1;
  size_t found = 0;
  for (auto _ : state) {
    if (componentCast) {
      found = root.GetComponentsInChildren<avs::RemovableBone>(true).size() +
              root.GetComponentsInChildren<avs::TriggerableGadget>(true).size() +
              root.GetComponentsInChildren<avs::FacePointTransform>(true).size() +
              root.GetComponentsInChildren<engine::SpringBone>(true).size() +
              root.GetComponentsInChildren<avs::AdditionalBone>(true).size();
    } else {
      found = DynamicCastLookup<avs::RemovableBone>(root) + DynamicCastLookup<avs::TriggerableGadget>(root) +
              DynamicCastLookup<avs::FacePointTransform>(root) + DynamicCastLookup<engine::SpringBone>(root) +
              DynamicCastLookup<avs::AdditionalBone>(root);
    }
    benchmark::DoNotOptimize(found);
  }
  size_t objects = 0, components = 0;
  root.Visit(true, [&](const engine::GameObject& go) {
    ++objects;
    components += go.components().size();
    return true;
  });
  state.counters["found"] = double(found);
  state.counters["objects"] = double(objects);
  state.counters["components"] = double(components);
}
BENCHMARK(BM_LookupsOverDressedAvatar)->ArgName("cast")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FrameOfDressedAvatar(benchmark::State& state) {
  Stage stage;
  for (const auto& p : kFullDescription) Sample().Template(p.bundle, p.asset);
  stage.Make();
  stage.Dress(kFullDescription);
  for (int i = 0; i < 10; ++i) stage.player.Step(1.0f / 60.0f);  // set-up done, proxies resolved
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = bench::AllocationCount();
    stage.player.Step(1.0f / 60.0f);
    allocations += bench::AllocationCount() - before;
  }
  state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_FrameOfDressedAvatar)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
