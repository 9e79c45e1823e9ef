// Spring bones on synthetic VRM 0.x rigs: a 24-bone humanoid in T-pose with C hair chains of K joints
// hanging from the head, two spring groups and four collider groups (six spheres). Each frame turns
// the neck and the head and sways the hips, then steps the spring bones; one benchmark iteration is
// one frame.
//
// With AVS_RIG_DIR set, the program first writes every rig as a VRM 0.x file (rig-CxK.vrm) there, so
// that bench/springbone/compare.sh can run three-vrm's spring-bone update on the very same rigs with
// the same motion (three-vrm.mjs) and print the ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/gltf/GlbWriter.h"
#include "engine/gltf/GltfBuilder.h"
#include "engine/gltf/VrmExtension.h"
#include "engine/springbone/SpringBone.h"
#include "engine/springbone/SpringBoneCollider.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// One node of a rig, in the engine's frame; parent -1 for the root.
struct Node {
  std::string name, humanBone;
  int parent;
  glm::vec3 position;
};

struct SphereSet {
  int node;
  std::vector<engine::SpringBoneCollider::Sphere> spheres;
};

struct Group {
  float stiffness, drag;
  std::vector<int> roots;
};

struct Rig {
  std::vector<Node> nodes;
  std::vector<SphereSet> colliders;
  Group groups[2] = {{1.0f, 0.4f, {}}, {0.8f, 0.5f, {}}};
  int hips = 0, neck = 0, head = 0;
};

int Add(Rig& rig, const std::string& bone, int parent, glm::vec3 position, bool human = true) {
  rig.nodes.push_back({bone, human ? bone : std::string(), parent, position});
  return int(rig.nodes.size()) - 1;
}

Rig MakeRig(int chains, int joints) {
  Rig rig;
  const int hips = rig.hips = Add(rig, "hips", -1, {0, 0.9f, 0});
  const int spine = Add(rig, "spine", hips, {0, 0.1f, 0});
  const int chest = Add(rig, "chest", spine, {0, 0.1f, 0});
  const int upperChest = Add(rig, "upperChest", chest, {0, 0.1f, 0});
  const int neck = rig.neck = Add(rig, "neck", upperChest, {0, 0.12f, 0});
  const int head = rig.head = Add(rig, "head", neck, {0, 0.08f, 0});
  Add(rig, "leftEye", head, {0.03f, 0.06f, 0.08f});
  Add(rig, "rightEye", head, {-0.03f, 0.06f, 0.08f});
  for (float side : {1.0f, -1.0f}) {
    const char* s = side > 0 ? "left" : "right";
    const int shoulder = Add(rig, std::string(s) + "Shoulder", upperChest, {0.05f * side, 0.08f, 0});
    const int upperArm = Add(rig, std::string(s) + "UpperArm", shoulder, {0.1f * side, 0, 0});
    const int lowerArm = Add(rig, std::string(s) + "LowerArm", upperArm, {0.25f * side, 0, 0});
    Add(rig, std::string(s) + "Hand", lowerArm, {0.22f * side, 0, 0});
    const int upperLeg = Add(rig, std::string(s) + "UpperLeg", hips, {0.09f * side, -0.05f, 0});
    const int lowerLeg = Add(rig, std::string(s) + "LowerLeg", upperLeg, {0, -0.4f, 0});
    const int foot = Add(rig, std::string(s) + "Foot", lowerLeg, {0, -0.4f, 0});
    Add(rig, std::string(s) + "Toes", foot, {0, -0.05f, 0.12f});
  }
  // Hair: chains around the top of the head, each joint 3 cm below the one before.
  for (int c = 0; c < chains; ++c) {
    const float a = 6.2831853f * float(c) / float(chains);
    int at = Add(rig, "hair" + std::to_string(c) + "_0", head, {0.11f * std::cos(a), 0.08f, 0.11f * std::sin(a)}, false);
    rig.groups[c % 2].roots.push_back(at);
    for (int k = 1; k < joints; ++k)
      at = Add(rig, "hair" + std::to_string(c) + "_" + std::to_string(k), at, {0, -0.03f, 0}, false);
  }
  // Offsets along x and y only, so that no convention for mirroring them between frames matters.
  rig.colliders = {{head, {{{0, 0.08f, 0}, 0.1f}, {{0, 0.02f, 0}, 0.08f}}},
                   {neck, {{{0, 0.04f, 0}, 0.05f}}},
                   {upperChest, {{{0.06f, 0.05f, 0}, 0.09f}, {{-0.06f, 0.05f, 0}, 0.09f}}},
                   {chest, {{{0, 0, 0}, 0.12f}}}};
  return rig;
}

// The motion of frame `f`, the same in three-vrm.mjs (there in glTF's frame).
float NeckTurn(int f) { return 0.3f * std::sin(2.0f * float(f) * kDt); }
float HeadNod(int f) { return 0.25f * std::sin(3.0f * float(f) * kDt); }
float HipsSway(int f) { return 0.05f * std::sin(1.5f * float(f) * kDt); }

void WriteVrm(const Rig& rig, const std::string& path) {
  engine::GltfBuilder builder;
  for (const Node& n : rig.nodes) builder.AddNode(n.name, engine::GltfPose{n.position}, n.parent);
  engine::VrmExtension vrm;
  vrm.meta.title = "spring-bone benchmark rig";
  vrm.meta.version = "1";
  for (size_t i = 0; i < rig.nodes.size(); ++i)
    if (!rig.nodes[i].humanBone.empty()) vrm.humanoid.humanBones.push_back({rig.nodes[i].humanBone, int(i), true});
  for (const SphereSet& set : rig.colliders) {
    engine::VrmExtension::ColliderGroup g{set.node, {}};
    for (const auto& s : set.spheres) g.colliders.push_back({s.offset, s.radius});
    vrm.colliderGroups.push_back(g);
  }
  for (const Group& group : rig.groups) {
    if (group.roots.empty()) continue;
    engine::VrmExtension::BoneGroup g;
    g.stiffiness = group.stiffness;
    g.dragForce = group.drag;
    g.gravityPower = 0.2;
    g.gravityDir = {0, -1, 0};
    g.hitRadius = 0.02;
    g.bones = group.roots;
    for (size_t i = 0; i < rig.colliders.size(); ++i) g.colliderGroups.push_back(int(i));
    vrm.boneGroups.push_back(g);
  }
  engine::GltfDocument document = builder.Finish();
  document.asset.generator = "avatarscene spring-bone benchmark";
  document.extensions = nlohmann::json{{"VRM", vrm.ToJson()}};
  document.extensionsUsed = {"VRM"};
  const std::vector<uint8_t> bytes = engine::GlbWriter::Write(document);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct Stage {
  engine::Scene scene{false};
  std::vector<engine::Transform*> nodes;
  std::vector<engine::SpringBone*> springs;
  engine::Transform *hips = nullptr, *neck = nullptr, *head = nullptr;
  glm::vec3 hipsRest{0};
  int frame = 0;

  explicit Stage(const Rig& rig) {
    for (const Node& n : rig.nodes) {
      engine::GameObject& go = scene.CreateGameObject(n.name, n.parent < 0 ? nullptr : nodes[size_t(n.parent)]);
      go.transform().setLocalPosition(n.position);
      nodes.push_back(&go.transform());
    }
    std::vector<engine::Ref<engine::SpringBoneCollider>> colliders;
    for (const SphereSet& set : rig.colliders) {
      auto& c = nodes[size_t(set.node)]->gameObject().AddComponent<engine::SpringBoneCollider>();
      c.colliders = set.spheres;
      colliders.emplace_back(&c);
    }
    engine::GameObject& secondary = scene.CreateGameObject("secondary");
    for (const Group& group : rig.groups) {
      if (group.roots.empty()) continue;
      auto& s = secondary.AddComponent<engine::SpringBone>();
      s.stiffnessForce = group.stiffness;
      s.dragForce = group.drag;
      s.gravityPower = 0.2f;
      s.hitRadius = 0.02f;
      for (int r : group.roots) s.rootBones.emplace_back(nodes[size_t(r)]);
      s.colliders = colliders;
      springs.push_back(&s);
    }
    hips = nodes[size_t(rig.hips)];
    neck = nodes[size_t(rig.neck)];
    head = nodes[size_t(rig.head)];
    hipsRest = hips->localPosition();
  }

  void Frame() {
    neck->setLocalRotation(glm::angleAxis(NeckTurn(frame), glm::vec3(0, 1, 0)));
    head->setLocalRotation(glm::angleAxis(HeadNod(frame), glm::vec3(1, 0, 0)));
    hips->setLocalPosition(hipsRest + glm::vec3(HipsSway(frame), 0, 0));
    for (engine::SpringBone* s : springs) s->Step(kDt);
    ++frame;
  }
};

void BM_SpringBones(benchmark::State& state) {
  const int chains = int(state.range(0)), joints = int(state.range(1));
  Stage stage(MakeRig(chains, joints));
  for (int i = 0; i < 60; ++i) stage.Frame();  // joints found, chains moving
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) stage.Frame();
  state.counters["joints"] = double(chains * joints);
  state.counters["per_joint"] = benchmark::Counter(double(state.iterations()) * chains * joints,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = double(bench::AllocationCount() - before) / double(state.iterations());
  // The tip of the first chain, so that the work cannot be left out.
  benchmark::DoNotOptimize(stage.nodes.back()->position());
}

const std::pair<int, int> kRigs[] = {{4, 4}, {8, 6}, {16, 8}, {1, 8}, {1, 16}, {1, 32}, {1, 64}};

void RegisterRigs() {
  auto* b = benchmark::RegisterBenchmark("BM_SpringBones", BM_SpringBones);
  for (const auto& [c, k] : kRigs) b->Args({c, k});
  b->ArgNames({"chains", "joints"})->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* dir = std::getenv("AVS_RIG_DIR"))
    for (const auto& [c, k] : kRigs)
      WriteVrm(MakeRig(c, k), std::string(dir) + "/rig-" + std::to_string(c) + "x" + std::to_string(k) + ".vrm");
  RegisterRigs();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
