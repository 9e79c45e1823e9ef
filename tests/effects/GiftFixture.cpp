/*
 * Builds the gift prefab and the recording avatar that the gift tests run against, all in code and
 * without asset files. MakeGiftTemplate fills the prefab's own scene through Sparks and Drop, then
 * hands the manager pointers to the finished effects. Objects are wired by pointer and by name, so
 * children must exist before the component that refers to them is filled in.
 */
#include "tests/effects/GiftFixture.h"

#include "effects/CollisionCollector.h"
#include "effects/GiftEffectCracker.h"
#include "effects/GiftEffectDrop.h"
#include "effects/GiftEffectManager.h"
#include "effects/SubParticle.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/ShaderRegistry.h"

namespace avs::test {

namespace {

engine::ParticleSystem& Sparks(engine::GameObject& go, int burst) {
  auto& p = go.AddComponent<engine::ParticleSystem>();
  p.playOnAwake = false;
  p.bursts = {{0, burst}};
  p.rateOverTime = 20;
  p.duration = 1;
  p.looping = true;
  // Particles live half a second, so those left when a cracker stops emitting die out within its
  // one second delay.
  p.startLifetime = 0.5f;
  return p;
}

GiftEffectDrop& Drop(engine::Scene& s, engine::GameObject& root, const char* name, const char* preset, float radius,
                     float mass, float bounce, const std::vector<GiftMessage>& msgs) {
  engine::GameObject& go = s.CreateGameObject(name, &root.transform());
  auto& drop = go.AddComponent<GiftEffectDrop>();
  drop.presetName = preset;
  go.AddComponent<engine::Rigidbody>().mass = mass;
  auto& sphere = go.AddComponent<engine::SphereCollider>();
  sphere.radius = radius;
  sphere.material.bounciness = bounce;
  engine::GameObject& visual = s.CreateGameObject("visual", &go.transform());
  visual.SetActive(false);
  engine::GameObject& hit = s.CreateGameObject("hit", &go.transform());
  hit.AddComponent<SubParticle>();
  Sparks(hit, 12).looping = false;
  drop.status.obj = &visual;
  drop.status.hits = {hit.GetComponent<SubParticle>()};
  // Messages are indexed by phase: entry 1 is the one the avatar receives on the hit.
  drop.status.msgs = msgs;
  drop.status.delay = 0.5f;
  drop.status.start = {0.05f, 3, 0.02f};  // a little off the head's top, so it glances off
  return drop;
}

}  // namespace

std::shared_ptr<engine::Prefab> MakeGiftTemplate() {
  auto prefab = std::make_shared<engine::Prefab>();
  engine::Scene& s = prefab->scene();
  engine::GameObject& root = s.CreateGameObject("GiftEffects");
  prefab->setRoot(&root);
  auto& manager = root.AddComponent<GiftEffectManager>();
  engine::GameObject& fence = s.CreateGameObject("fence", &root.transform());
  manager.fence = &fence;
  engine::GameObject& ground = s.CreateGameObject("ground", &root.transform());
  // The box is 1 high, so a centre at -0.5 puts its top at y = 0. A drop of radius 0.08 starting
  // at 3 then falls 2.92 before it touches.
  ground.transform().setLocalPosition({0, -0.5f, 0});
  ground.AddComponent<engine::BoxCollider>().size = {20, 1, 20};
  ground.AddComponent<CollisionCollector>();
  auto& small = Drop(s, root, "drop_small", "GiftEffect_001", 0.08f, 0.2f, 0.6f,
                     {{0, ""}, {3, "Surprise_Start"}, {0, "Sweet_Start"}});
  auto& big = Drop(s, root, "drop_big", "GiftEffect_002", 0.2f, 3.0f, 0.1f, {{0, ""}, {3, "Excite_Start"}});
  engine::GameObject& crackerGo = s.CreateGameObject("cracker", &root.transform());
  auto& cracker = crackerGo.AddComponent<GiftEffectCracker>();
  cracker.presetName = "GiftEffect_901";
  engine::GameObject& burst = s.CreateGameObject("burst", &crackerGo.transform());
  Sparks(s.CreateGameObject("left", &burst.transform()), 30);
  Sparks(s.CreateGameObject("right", &burst.transform()), 30);
  cracker.status.obj = &burst;
  cracker.status.msgs = {{0, "Excite_Start"}, {0, ""}, {0, ""}};
  // Phase 1 comes after 2 s (120 frames at 60 per second) and the release 1 s later, at about
  // frame 180.
  cracker.status.period = 2;
  cracker.status.delay = 1;
  cracker.status.postEffect = std::make_shared<engine::Material>(engine::ShaderRegistry::Get("Unlit"));
  // The order here is the order of the pools, which the tests address by index: 0 small, 1 big, 2
  // cracker.
  manager.templates = {&small, &big, &cracker};
  return prefab;
}

TestAvatar::TestAvatar(engine::Scene& scene, glm::vec3 headAt, const std::string& name) {
  root = &scene.CreateGameObject(name);
  headBone = &scene.CreateGameObject("head", &root->transform());
  headBone->transform().setLocalPosition(headAt);
  engine::HumanoidBoneMap map;
  map.bones = {{"head", "head"}};
  effects = &root->AddComponent<AvatarEffectController>();
  effects->Build(map.Resolve(root->transform()));
  // The callback keeps this, so a TestAvatar must stay at the address where it was built; copying
  // or moving it would leave the recording tied to the old object.
  sub = effects->OnEffect().Subscribe([this](const AvatarEffect& e) { received.push_back(e); });
}

}  // namespace avs::test
