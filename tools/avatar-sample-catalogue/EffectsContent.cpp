/*
 * Builds two template trees of stream effects, one for gifts and one for karaoke, and registers
 * them with the catalogue. Each tree is put together in a scene local to its function: objects and
 * components come first, then the managers and status records get pointers to them, and the
 * finished root is added last. Small helpers make the repeated pieces: a particle system with its
 * renderer, a hidden visual mesh and a falling drop. Paired emitters share one material, so a
 * change to it shows in both.
 */
#include "tools/avatar-sample-catalogue/EffectsContent.h"

#include <glm/vec3.hpp>

#include "effects/CollisionCollector.h"
#include "effects/GiftEffectCracker.h"
#include "effects/GiftEffectDrop.h"
#include "effects/GiftEffectManager.h"
#include "effects/SingaroAsset.h"
#include "effects/SingaroEffect.h"
#include "effects/SingaroEffectManager.h"
#include "effects/SubParticle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShaderRegistry.h"
#include "tools/avatar-sample-catalogue/MaterialKit.h"
#include "tools/avatar-sample-catalogue/MeshBuilder.h"
#include "tools/avatar-sample-catalogue/TextureKit.h"

namespace avs {

namespace {

using glm::vec3;
using Blend = engine::ParticleSystemRenderer::Blend;

// The name is set after the renderer has made the material for the blend mode; callers pass the
// same pointer to several emitters.
std::shared_ptr<engine::Material> ParticleMaterial(const std::string& name, Blend blend) {
  auto m = engine::ParticleSystemRenderer::MakeMaterial(blend);
  m->name = name;
  return m;
}

// Creates a child object with an emitter and its renderer, and returns the emitter so that the
// caller can tune it. The end colour has zero alpha, so particles fade out whatever their start
// colour.
engine::ParticleSystem& Particles(engine::Scene& s, const std::string& name, engine::Transform* parent,
                                  const engine::Color& color, std::shared_ptr<engine::Material> material) {
  engine::GameObject& go = s.CreateGameObject(name, parent);
  auto& p = go.AddComponent<engine::ParticleSystem>();
  p.startColor = color;
  p.endColor = {1, 1, 1, 0};
  go.AddComponent<engine::ParticleSystemRenderer>().sharedMaterials = {std::move(material)};
  return p;
}

// The child must keep the name "visual", because Drop looks it up by that name to fill its status
// record.
void Visual(engine::Scene& s, engine::GameObject& parent, const MeshBuilder& mesh, const std::string& name,
            const engine::Color& a, const engine::Color& b) {
  engine::GameObject& go = s.CreateGameObject("visual", &parent.transform());
  go.AddComponent<engine::MeshFilter>().sharedMesh = mesh.Build(name);
  go.AddComponent<engine::MeshRenderer>().sharedMaterials = {
      MaterialKit::Costume(name, TextureKit::Cloth(name + "_tex", a, b, TextureKit::Pattern::Stripes))};
  go.SetActive(false);  // the gift command switches it on
}

// A drop: a rigid body with a sphere collider, its visual and a burst of sparks on impact.
GiftEffectDrop& Drop(engine::Scene& s, engine::GameObject& root, const char* preset, float radius, float mass,
                     float bounce, const MeshBuilder& mesh, const engine::Color& a, const engine::Color& b,
                     std::shared_ptr<engine::Material> sparks, std::vector<GiftMessage> msgs, vec3 start) {
  engine::GameObject& go = s.CreateGameObject(preset, &root.transform());
  auto& drop = go.AddComponent<GiftEffectDrop>();
  drop.presetName = preset;
  go.AddComponent<engine::Rigidbody>().mass = mass;
  auto& sphere = go.AddComponent<engine::SphereCollider>();
  sphere.radius = radius;
  sphere.material.bounciness = bounce;
  Visual(s, go, mesh, std::string(preset) + "_box", a, b);
  engine::GameObject& hit = s.CreateGameObject("hit", &go.transform());
  auto& sub = hit.AddComponent<SubParticle>();
  auto& p = Particles(s, "sparks", &hit.transform(), {1, 0.85f, 0.4f, 1}, std::move(sparks));
  // With no play on awake and no steady rate, the emitter waits to be started and then gives one
  // burst of 24 sparks at time 0.
  p.playOnAwake = false;
  p.rateOverTime = 0;
  p.bursts = {{0, 24}};
  p.startSpeed = 1.6f;
  p.spreadAngle = 70;
  p.startLifetime = 0.6f;
  p.startSize = 0.05f;
  p.gravityModifier = 0.4f;
  // Relies on Visual having run above: the result of Find is used at once, so the child must exist
  // by now.
  drop.status.obj = &go.transform().Find("visual")->gameObject();
  drop.status.hits = {&sub};
  drop.status.msgs = std::move(msgs);
  drop.status.delay = 0.8f;
  drop.status.start = start;
  drop.status.noise = 0.03f;
  return drop;
}

void Gifts(CatalogueContent& content) {
  engine::Scene s(false);
  engine::GameObject& root = s.CreateGameObject("GiftEffects");
  auto& manager = root.AddComponent<GiftEffectManager>();
  engine::GameObject& fence = s.CreateGameObject("fence", &root.transform());
  manager.fence = &fence;
  engine::GameObject& ground = s.CreateGameObject("ground", &root.transform());
  // The box is 0.2 high and centred at -0.1, so its top lies at y = 0, the floor the drops land
  // on.
  ground.transform().setLocalPosition({0, -0.1f, 0});
  ground.AddComponent<engine::BoxCollider>().size = {8, 0.2f, 8};
  ground.AddComponent<CollisionCollector>();
  auto sparks = ParticleMaterial("gift_sparks", Blend::Additive);

  // The light drop: mass 0.2 and bounciness 0.6, against 2.0 and 0.25 for the ball below, so it
  // springs back more.
  MeshBuilder small;
  small.Box(vec3(0), vec3(0.16f));
  small.Box(vec3(0, 0.085f, 0), vec3(0.175f, 0.03f, 0.175f));  // the lid
  auto& a = Drop(s, root, "GiftEffect_001", 0.1f, 0.2f, 0.6f, small, {0.9f, 0.2f, 0.3f, 1}, {1, 0.9f, 0.3f, 1}, sparks,
                 {{0, ""}, {3, "Surprise_Start"}, {0, ""}}, {0.03f, 2.4f, 0.02f});
  MeshBuilder big;
  // The ball's radius equals the collider radius of 0.2 passed to Drop. Change both together, or
  // the ball will seem to sink into the ground or float above it.
  big.Ellipsoid(vec3(0), vec3(0.2f), 14, 10);
  auto& b = Drop(s, root, "GiftEffect_002", 0.2f, 2.0f, 0.25f, big, {0.3f, 0.5f, 0.95f, 1}, {0.9f, 0.95f, 1, 1}, sparks,
                 {{0, ""}, {3, "Excite_Start"}, {0, ""}}, {-0.04f, 2.6f, 0});

  engine::GameObject& crackerGo = s.CreateGameObject("GiftEffect_901", &root.transform());
  auto& cracker = crackerGo.AddComponent<GiftEffectCracker>();
  cracker.presetName = "GiftEffect_901";
  engine::GameObject& burst = s.CreateGameObject("burst", &crackerGo.transform());
  // Both emitters hang below this inactive object, so they stay quiet until it is switched on.
  burst.SetActive(false);
  auto confetti = ParticleMaterial("gift_confetti", Blend::Alpha);
  const engine::Color colours[] = {{1, 0.3f, 0.4f, 1}, {0.3f, 0.8f, 1, 1}};
  for (int side = 0; side < 2; ++side) {
    auto& p = Particles(s, side ? "right" : "left", &burst.transform(), colours[side], confetti);
    // The sides mirror each other: the left emitter stands at x = -0.7 and turns by 25 degrees,
    // the right one at 0.7 by -25, so both throw towards the middle.
    p.transform().setLocalPosition({side ? 0.7f : -0.7f, 0.3f, -0.2f});
    p.transform().setLocalEulerAngles({-70, side ? -25.0f : 25.0f, 0});  // up and inwards
    p.looping = true;
    p.duration = 1;
    p.bursts = {{0, 40}};
    p.rateOverTime = 60;
    p.startSpeed = 3.2f;
    p.spreadAngle = 20;
    p.startLifetime = 1.4f;
    p.startSize = 0.06f;
    p.gravityModifier = 0.35f;
    // 60 a second living 1.4 seconds gives 84 particles, and at most two bursts of 40 overlap, so
    // about 164 are alive at once. Check this limit again after raising the rate or the lifetime.
    p.maxParticles = 400;
  }
  cracker.status.obj = &burst;
  cracker.status.msgs = {{0, "Excite_Start"}, {0, "Sweet_Start"}, {0, ""}};
  cracker.status.period = 2;
  cracker.status.delay = 1;
  auto bloom = std::make_shared<engine::Material>(engine::ShaderRegistry::Get("Hidden/Bloom"));
  bloom->name = "gift_cracker_bloom";
  bloom->SetFloat("_Bloom", 1.4f);
  bloom->SetFloat("_Threshold", 0.55f);
  cracker.status.postEffect = bloom;
  // Holds pointers to the components made above, so the list is filled once all three exist.
  manager.templates = {&a, &b, &cracker};
  content.AddTemplate("common", "gifteffects.prefab", root);
}

void Karaoke(CatalogueContent& content) {
  engine::Scene s(false);
  engine::GameObject& root = s.CreateGameObject("Singaro");
  auto& asset = root.AddComponent<SingaroAsset>();
  engine::GameObject& stage = s.CreateGameObject("StageEffects", &root.transform());
  auto& manager = stage.AddComponent<SingaroEffectManager>();
  asset.effect = &manager;
  // Two spot beams behind the avatar and a rain of sparkles in front of the camera.
  auto beams = ParticleMaterial("singaro_beams", Blend::Additive);
  engine::GameObject& lights = s.CreateGameObject("stage_lights", &stage.transform());
  lights.AddComponent<SingaroEffect>();
  for (int side = 0; side < 2; ++side) {
    auto& p = Particles(s, side ? "beam_right" : "beam_left", &lights.transform(),
                        side ? engine::Color{1, 0.4f, 0.9f, 0.8f} : engine::Color{0.4f, 0.7f, 1, 0.8f}, beams);
    p.transform().setLocalPosition({side ? 0.8f : -0.8f, 0.1f, 0.6f});
    // A pitch of -75 points nearly straight up, and the opposite yaws lean the two beams towards
    // each other.
    p.transform().setLocalEulerAngles({-75, side ? -20.0f : 20.0f, 0});
    p.looping = true;
    p.rateOverTime = 90;
    p.startSpeed = 2.2f;
    p.spreadAngle = 6;
    p.startLifetime = 1.2f;
    p.startSize = 0.12f;
    p.endSize = 2.5f;
    // 90 a second for 1.2 seconds keeps about 108 particles alive per beam, well under the limit.
    p.maxParticles = 300;
  }
  engine::GameObject& sparkle = s.CreateGameObject("camera_sparkles", &stage.transform());
  // The stage lights keep the default parent type; this set asks for the camera, so the offsets
  // below are meant relative to it.
  sparkle.AddComponent<SingaroEffect>().type = SingaroEffect::ParentType::Camera;
  auto& p = Particles(s, "sparkles", &sparkle.transform(), {1, 0.95f, 0.6f, 1},
                      ParticleMaterial("singaro_sparkles", Blend::Additive));
  p.transform().setLocalPosition({0, 0.9f, 1.2f});
  p.transform().setLocalEulerAngles({90, 0, 0});  // falling down in front of the lens
  p.looping = true;
  p.rateOverTime = 30;
  p.startSpeed = 0.4f;
  p.spreadAngle = 40;
  p.radius = 0.5f;
  p.startLifetime = 2;
  p.startSize = 0.025f;
  p.maxParticles = 200;
  // A further effect set on the stage must be added to this list as well, or the manager holds no
  // pointer to it.
  manager.effects = {lights.GetComponent<SingaroEffect>(), sparkle.GetComponent<SingaroEffect>()};
  content.AddTemplate("common", "singaro.prefab", root);
}

}  // namespace

void EffectsContent::Add(CatalogueContent& content) {
  Gifts(content);
  Karaoke(content);
}

}  // namespace avs
