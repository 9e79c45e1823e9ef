#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/AnimatorOverrideController.h"
#include "engine/anim/StateMachineBehaviourRegistry.h"
#include "engine/content/DataAssetReader.h"
#include "engine/content/DataAssetRegistry.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/math/Euler.h"
#include "engine/time/Player.h"

using namespace engine;
using Ctl = AnimatorController;
using P = AnimationCurve::Property;

namespace {

// A clip turning one transform about z from `from` to `to` degrees over `length` seconds.
std::shared_ptr<AnimationClip> Turn(const std::string& name, const std::string& target, float from, float to,
                                    float length = 1, bool loop = false, bool humanoid = false) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = name;
  clip->length = length;
  clip->loop = loop;
  clip->humanoid = humanoid;
  AnimationCurve c;
  c.target = target;
  c.property = P::Rotation;
  c.times = {0, length};
  for (float deg : {from, to}) {
    glm::quat q = QuatFromEuler({0, 0, deg});
    c.values.insert(c.values.end(), {q.x, q.y, q.z, q.w});
  }
  clip->curves.push_back(c);
  return clip;
}

float ZAngle(const Transform& t) { return WrapAngle180(EulerFromQuat(t.localRotation()).z); }

Ctl::State StateOf(const std::string& name, std::shared_ptr<AnimationClip> clip) {
  Ctl::State s;
  s.name = name;
  s.motion.clip = std::move(clip);
  return s;
}

Ctl::Transition To(const std::string& to, float duration, std::vector<Ctl::Condition> conditions = {}) {
  Ctl::Transition t;
  t.to = to;
  t.duration = duration;
  t.conditions = std::move(conditions);
  return t;
}

struct Rig {
  Scene scene;
  GameObject& root = scene.CreateGameObject("Avatar");
  GameObject& arm = scene.CreateGameObject("arm", &root.transform());
  GameObject& head = scene.CreateGameObject("head", &root.transform());
  Animator& animator = root.AddComponent<Animator>();
  Rig() { animator.DriveByOwner(); }
  void Run(float seconds, float step = 1.0f / 60) {
    for (float t = 0; t < seconds - 1e-5f; t += step) animator.Update(step);
  }
};

// Idle (looping, arm at 0) and Wave (arm 0 -> 90 -> back by exit time), trigger "Wave_Start".
std::shared_ptr<Ctl> WaveController() {
  auto ctl = std::make_shared<Ctl>();
  ctl->name = "base";
  ctl->parameters = {{"Wave_Start", Ctl::ParameterType::Trigger}, {"Blend", Ctl::ParameterType::Float},
                     {"Emotion", Ctl::ParameterType::Int}};
  Ctl::Layer layer;
  layer.name = "Base";
  layer.states.push_back(StateOf("Idle", Turn("idle", "arm", 0, 0, 2, true)));
  auto wave = std::make_shared<AnimationClip>(*Turn("wave", "arm", 0, 90, 1));
  wave->curves[0].times = {0, 0.5f, 1};
  glm::quat up = QuatFromEuler({0, 0, 90}), rest(1, 0, 0, 0);
  wave->curves[0].values = {rest.x, rest.y, rest.z, rest.w, up.x, up.y, up.z, up.w, rest.x, rest.y, rest.z, rest.w};
  Ctl::State waveState = StateOf("Wave", wave);
  Ctl::Transition back = To("", 0.1f);
  back.hasExitTime = true;
  back.exitTime = 1;
  waveState.transitions.push_back(back);
  layer.states.push_back(waveState);
  layer.anyStateTransitions.push_back(To("Wave", 0.1f, {{"Wave_Start", Ctl::ConditionMode::If, 0}}));
  ctl->layers.push_back(layer);
  return ctl;
}

}  // namespace

TEST(AnimationCurve, SamplesLinearSteppedClampedAndIncompleteKeys) {
  AnimationCurve c;
  c.property = P::Float;
  c.times = {0, 1, 2};
  c.values = {0, 10, 30};
  struct Case {
    AnimationCurve::Interpolation interpolation;
    float time, expected;
  };
  for (const Case& k : {Case{AnimationCurve::Interpolation::Linear, 0.5f, 5}, {AnimationCurve::Interpolation::Linear, 1.5f, 20},
                        {AnimationCurve::Interpolation::Linear, -1, 0}, {AnimationCurve::Interpolation::Linear, 9, 30},
                        {AnimationCurve::Interpolation::Step, 1.9f, 10}, {AnimationCurve::Interpolation::Step, 0.99f, 0}}) {
    c.interpolation = k.interpolation;
    float out = -1;
    ASSERT_TRUE(c.Sample(k.time, &out));
    EXPECT_FLOAT_EQ(out, k.expected) << k.time;
  }
  // Three times but two values: only two keys count; none at all samples nothing.
  c.values = {0, 10};
  c.interpolation = AnimationCurve::Interpolation::Linear;
  float out = 0;
  EXPECT_EQ(c.keyCount(), 2);
  ASSERT_TRUE(c.Sample(5, &out));
  EXPECT_FLOAT_EQ(out, 10);
  c.values.clear();
  EXPECT_FALSE(c.Sample(0, &out));
  // Rotations interpolate on the sphere.
  auto keep = Turn("t", "x", 0, 90);
  float q[4];
  ASSERT_TRUE(keep->curves[0].Sample(0.5f, q));
  EXPECT_NEAR(WrapAngle180(EulerFromQuat(glm::quat(q[3], q[0], q[1], q[2])).z), 45, 1e-3);
}

TEST(Animator, TriggerCrossFadesIntoAMotionThatReturnsByExitTime) {
  Rig rig;
  rig.animator.runtimeAnimatorController = WaveController();
  rig.Run(0.5f);
  EXPECT_TRUE(rig.animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  rig.animator.SetTrigger("Wave_Start");
  rig.animator.SetTrigger("Missing");  // no such parameter: nothing happens
  rig.animator.SetInteger("Blend", 3);  // wrong type: nothing happens
  EXPECT_EQ(rig.animator.GetInteger("Blend"), 0);
  rig.animator.Update(1.0f / 60);
  EXPECT_TRUE(rig.animator.IsInTransition(0));
  EXPECT_TRUE(rig.animator.GetNextAnimatorStateInfo(0).IsName("Wave"));
  EXPECT_FALSE(rig.animator.GetBool("Wave_Start"));  // consumed
  rig.Run(0.5f);
  EXPECT_FALSE(rig.animator.IsInTransition(0));
  EXPECT_TRUE(rig.animator.GetCurrentAnimatorStateInfo(0).IsName("Wave"));
  EXPECT_GT(ZAngle(rig.arm.transform()), 80);  // the arm is up mid-motion
  rig.Run(0.7f);
  EXPECT_TRUE(rig.animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_NEAR(ZAngle(rig.arm.transform()), 0, 1e-3);
  EXPECT_NEAR(ZAngle(rig.head.transform()), 0, 1e-3);  // never animated, never touched
}

TEST(Animator, CrossFadeBlendsTheTwoPosesAndRunsInTheAnimatorStage) {
  Player player;
  GameObject& root = player.scene().CreateGameObject("Avatar");
  GameObject& arm = player.scene().CreateGameObject("arm", &root.transform());
  auto ctl = std::make_shared<Ctl>();
  ctl->parameters = {{"Go", Ctl::ParameterType::Trigger}};
  Ctl::Layer layer;
  layer.states = {StateOf("A", Turn("a", "arm", 0, 0, 1, true)), StateOf("B", Turn("b", "arm", 60, 60, 1, true))};
  layer.states[0].transitions.push_back(To("B", 1.0f, {{"Go", Ctl::ConditionMode::If, 0}}));
  ctl->layers.push_back(layer);
  auto& animator = root.AddComponent<Animator>();
  animator.runtimeAnimatorController = ctl;
  player.Step(0.1f);
  animator.SetTrigger("Go");
  player.Step(0.1f);  // the fade starts
  for (int i = 0; i < 5; ++i) player.Step(0.1f);
  EXPECT_NEAR(ZAngle(arm.transform()), 30, 1.0);  // half way through a one-second fade
  for (int i = 0; i < 6; ++i) player.Step(0.1f);
  EXPECT_NEAR(ZAngle(arm.transform()), 60, 1e-2);
}

TEST(Animator, ClipEventsFireOncePerPassIncludingTimeZero) {
  Rig rig;
  auto clip = Turn("loop", "arm", 0, 0, 1, true);
  clip->events = {{0, "MotionEvent", "start"}, {0.5f, "MotionEvent", "half"}, {7, "MotionEvent", "never"}};
  auto ctl = std::make_shared<Ctl>();
  Ctl::Layer layer;
  layer.states = {StateOf("Loop", clip)};
  ctl->layers.push_back(layer);
  rig.animator.runtimeAnimatorController = ctl;
  std::vector<std::string> fired;
  rig.animator.SetEventReceiver([&](const AnimationEvent& e) { fired.push_back(e.stringParameter); });
  rig.Run(2.25f, 0.25f);
  EXPECT_EQ(fired, (std::vector<std::string>{"start", "half", "start", "half", "start"}));
}

TEST(Animator, OneDimensionalBlendAndMaskedLayer) {
  Rig rig;
  auto ctl = std::make_shared<Ctl>();
  ctl->parameters = {{"Blend", Ctl::ParameterType::Float}};
  Ctl::Layer base;
  Ctl::State blend;
  blend.name = "Blend";
  blend.motion.blendParameter = "Blend";
  blend.motion.children = {{0, Turn("low", "arm", 0, 0, 1, true)}, {1, Turn("high", "arm", 80, 80, 1, true)}};
  base.states = {blend};
  Ctl::Layer upper;
  upper.weight = 0.5f;
  upper.mask = {"head"};
  Ctl::State nod = StateOf("Nod", Turn("nod", "head", 40, 40, 1, true));
  nod.motion.clip->curves.push_back(Turn("x", "arm", -90, -90).get()->curves[0]);  // masked out
  upper.states = {nod};
  ctl->layers = {base, upper};
  rig.animator.runtimeAnimatorController = ctl;
  rig.animator.SetFloat("Blend", 0.25f);
  rig.animator.Update(0.1f);
  EXPECT_NEAR(ZAngle(rig.arm.transform()), 20, 1.0);
  EXPECT_NEAR(ZAngle(rig.head.transform()), 20, 0.5);  // half of the nod
  rig.animator.SetFloat("Blend", NAN);  // ignored
  rig.animator.SetLayerWeight(1, 1);
  rig.animator.Update(0.1f);
  EXPECT_NEAR(ZAngle(rig.arm.transform()), 20, 1.0);
  EXPECT_NEAR(ZAngle(rig.head.transform()), 40, 0.5);
}

TEST(Animator, OverrideSwapsAClipKeepingStateAndTime) {
  Rig rig;
  auto base = std::make_shared<Ctl>();
  Ctl::Layer layer;
  layer.states = {StateOf("Idle", Turn("idle", "arm", 0, 100, 4, true))};
  base->layers.push_back(layer);
  auto over = std::make_shared<AnimatorOverrideController>(base);
  rig.animator.runtimeAnimatorController = over;
  rig.Run(1.0f, 0.25f);
  const float before = rig.animator.GetCurrentAnimatorStateInfo(0).normalizedTime;
  EXPECT_NEAR(ZAngle(rig.arm.transform()), 25, 0.5);
  over->SetOverride("idle", Turn("cool", "arm", 0, -100, 4, true));
  rig.animator.Update(0);
  EXPECT_FLOAT_EQ(rig.animator.GetCurrentAnimatorStateInfo(0).normalizedTime, before);
  EXPECT_NEAR(ZAngle(rig.arm.transform()), -25, 0.5);
  over->SetOverride("idle", nullptr);
  rig.animator.Update(0);
  EXPECT_NEAR(ZAngle(rig.arm.transform()), 25, 0.5);
}

TEST(Animator, HumanoidClipKeepsBoneLengthsAndScalesHipsOnEverySkeleton) {
  // One clip: the arm turned 90 degrees from rest, the hips lowered by a tenth of a leg.
  auto clip = Turn("bow", "leftUpperArm", 90, 90, 1, true, true);
  clip->legLength = 1;
  AnimationCurve hips;
  hips.target = "hips";
  hips.property = P::Position;
  hips.times = {0};
  hips.values = {0, -0.1f, 0};
  clip->curves.push_back(hips);
  auto ctl = std::make_shared<Ctl>();
  Ctl::Layer layer;
  layer.states = {StateOf("Bow", clip)};
  ctl->layers.push_back(layer);
  for (float size : {1.0f, 0.5f}) {
    Scene scene;
    GameObject& root = scene.CreateGameObject("Avatar");
    auto make = [&](const char* name, Transform& parent, glm::vec3 at, glm::vec3 euler = {}) -> Transform& {
      Transform& t = scene.CreateGameObject(name, &parent).transform();
      t.setLocalPosition(at * size);
      t.setLocalRotation(QuatFromEuler(euler));
      return t;
    };
    Transform& h = make("hips", root.transform(), {0, 1, 0});
    Transform& ul = make("ul", h, {0.1f, 0, 0});
    Transform& ll = make("ll", ul, {0, -0.5f, 0});
    make("foot", ll, {0, -0.5f, 0});
    Transform& arm = make("arm", h, {0.2f, 0.5f, 0}, {10, 0, 0});  // a rest pose that is not identity
    Transform& hand = make("hand", arm, {0.3f, 0, 0});
    auto map = std::make_shared<HumanoidBoneMap>();
    map->bones = {{"hips", "hips"}, {"leftUpperLeg", "hips/ul"}, {"leftLowerLeg", "hips/ul/ll"},
                  {"leftFoot", "hips/ul/ll/foot"}, {"leftUpperArm", "hips/arm"}};
    auto& animator = root.AddComponent<Animator>();
    animator.DriveByOwner();
    animator.avatar = map;
    animator.runtimeAnimatorController = ctl;
    animator.Update(0.1f);
    EXPECT_NEAR(h.localPosition().y, size * 1 - 0.1f * size, 1e-4) << size;  // the offset follows the legs
    EXPECT_NEAR(glm::length(hand.position() - arm.position()), 0.3f * size, 1e-4);
    const glm::quat expected = QuatFromEuler({10, 0, 0}) * QuatFromEuler({0, 0, 90});
    EXPECT_NEAR(std::abs(glm::dot(arm.localRotation(), expected)), 1, 1e-4);
  }
}

namespace {

struct Recorder : StateMachineBehaviour {
  static inline std::vector<std::string> calls;
  std::string tag;
  void OnStateEnter(Animator&, const AnimatorStateInfo& s, int) override { calls.push_back("enter " + tag + " " + std::string(s.name)); }
  void OnStateExit(Animator&, const AnimatorStateInfo& s, int) override { calls.push_back("exit " + tag + " " + std::string(s.name)); }
};

}  // namespace

TEST(Animator, ReadsControllersFromDataAssetsWithOnlyRegisteredBehaviours) {
  DataAssetRegistry::Register<AnimationClip>();
  DataAssetRegistry::Register<AnimatorController>();
  StateMachineBehaviourRegistry::Register(
      "Recorder", [](const nlohmann::json& f) -> Result<std::unique_ptr<StateMachineBehaviour>> {
        if (!f.contains("tag") || !f["tag"].is_string()) return Fail("no tag");
        auto r = std::make_unique<Recorder>();
        r->tag = f["tag"];
        return std::unique_ptr<StateMachineBehaviour>(std::move(r));
      });
  auto clip = DataAssetReader::Read(
      R"({"type":"AnimationClip","fields":{"length":0.5,"curves":[{"target":"arm","property":0,"times":[0,0.5],"values":[0,0,0,1,0,0,0.7071,0.7071]}]}})",
      "wave.json", {});
  ASSERT_TRUE(clip) << clip.error();
  AssetLookup lookup = [&](std::string_view kind, std::string_view name) -> Result<std::shared_ptr<Asset>> {
    if (kind == "data" && name == "wave.json") return std::shared_ptr<Asset>(*clip);
    return Fail("none");
  };
  auto read = DataAssetReader::Read(R"({"type":"AnimatorController","fields":{
      "parameters":[{"name":"Go","type":9}],
      "layers":[{"name":"Base","states":[
        {"name":"Idle","behaviours":[{"type":"Recorder","fields":{"tag":"a"}},{"type":"system"},{"type":"Recorder"}],
         "transitions":[{"to":"Wave","duration":0,"conditions":[{"parameter":"Go","mode":1}]}]},
        {"name":"Wave","motion":{"clip":{"data":"wave.json"}},
         "transitions":[{"to":"","duration":0,"hasExitTime":true,"exitTime":1}]}]}]}})",
                                    "base.json", lookup);
  ASSERT_TRUE(read) << read.error();
  auto ctl = std::dynamic_pointer_cast<AnimatorController>(*read);
  ASSERT_TRUE(ctl);
  Debug::Capture log;
  Rig rig;
  Recorder::calls.clear();
  rig.animator.runtimeAnimatorController = ctl;
  rig.animator.Update(0.1f);
  rig.animator.SetTrigger("Go");
  rig.animator.Update(0.1f);
  rig.animator.Update(0.3f);
  EXPECT_NEAR(ZAngle(rig.arm.transform()), 54, 1);  // 0.3 s into the half-second wave
  rig.animator.Update(0.2f);  // exit time: back to Idle
  EXPECT_EQ(Recorder::calls, (std::vector<std::string>{"enter a Idle", "exit a Idle", "enter a Idle"}));
  EXPECT_TRUE(log.Contains("unknown state behaviour \"system\""));
  EXPECT_TRUE(log.Contains("no tag"));
  // A second animator on the same controller: no second warning.
  Rig other;
  other.animator.runtimeAnimatorController = ctl;
  other.animator.Update(0.1f);
  EXPECT_EQ(log.Count(LogType::Warning), 2u);
}
