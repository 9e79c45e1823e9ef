#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "assets/AvatarCommonAsset.h"
#include "avatar/Avatar.h"
#include "engine/core/Scene.h"
#include "engine/math/Euler.h"
#include "engine/springbone/SpringBone.h"
#include "engine/time/Player.h"

using namespace avs;

namespace {

// A controller that writes its name into a shared log when the avatar steps it (and may move a bone).
class Probe : public engine::Behaviour, public IFrameStep {
  ENGINE_COMPONENT(Probe)
 public:
  std::vector<std::string>* log = nullptr;
  std::string name;
  std::function<void()> action;
  void Step(float) override {
    if (log) log->push_back(name);
    if (action) action();
  }
};
const engine::TypeInfo& Probe::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<Probe>("FrameOrderTest.Probe").Base<engine::Behaviour>().Build();
  return t;
}

class FrameOrderTest : public ::testing::Test {
 protected:
  engine::Scene& scene() { return player.scene(); }
  Avatar& MakeAvatar(const std::string& name) {
    Avatar& avatar = scene().CreateGameObject(name).AddComponent<Avatar>();
    EXPECT_TRUE(avatar.Build(common()));
    return avatar;
  }
  engine::Ref<IFrameStep> Slot(Avatar& avatar, const std::string& name, std::function<void()> action = nullptr) {
    Probe& p = avatar.gameObject().AddComponent<Probe>();
    p.log = &log;
    p.name = avatar.gameObject().name() + "." + name;
    p.action = std::move(action);
    return engine::Ref<IFrameStep>(&p);
  }
  AvatarCommonAsset& common() {
    if (!common_) common_ = &scene().CreateGameObject("common").AddComponent<AvatarCommonAsset>();
    return *common_;
  }
  engine::Player player;
  std::vector<std::string> log;
  AvatarCommonAsset* common_ = nullptr;
};

// The camera rig's stand-in: runs on the scene's pre-render stage.
class RigProbe : public engine::Behaviour {
  ENGINE_COMPONENT(RigProbe)
 public:
  std::vector<std::string>* log = nullptr;
  void Start() override {
    scene().EveryPreRender(*this, [this] { log->push_back("camera rig"); });
  }
};
const engine::TypeInfo& RigProbe::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<RigProbe>("FrameOrderTest.RigProbe").Base<engine::Behaviour>().Build();
  return t;
}

}  // namespace

// Every slot runs in the written order, whatever order the controllers were created and attached
// in; every avatar's updates come before any late update, and the camera rig comes after all avatars.
TEST_F(FrameOrderTest, SlotsRunInTheWrittenOrderAndTheCameraRigAfterAllAvatars) {
  RigProbe& rig = scene().CreateGameObject("rig").AddComponent<RigProbe>();
  rig.log = &log;
  for (const char* name : {"A", "B"}) {
    Avatar& a = MakeAvatar(name);
    // Filled back to front, so creation order cannot be what orders them.
    a.frame.blendShapes = Slot(a, "blend shapes");
    a.frame.springBones = Slot(a, "spring bones");
    a.frame.ik = Slot(a, "ik");
    a.frame.animator = Slot(a, "animator");
    a.frame.motion = Slot(a, "motion");
    a.frame.mouth = Slot(a, "mouth");
    a.frame.eyes = Slot(a, "eyes");
    a.frame.tracking = Slot(a, "tracking");
  }
  player.Step(1.0f / 60);
  log.clear();
  player.Step(1.0f / 60);
  const std::vector<std::string> expected = {
      "A.tracking", "A.eyes", "A.mouth", "A.motion",                          // A's update
      "B.tracking", "B.eyes", "B.mouth", "B.motion",                          // B's update
      "A.animator", "A.ik",   "A.spring bones", "A.blend shapes",             // A's late update
      "B.animator", "B.ik",   "B.spring bones", "B.blend shapes",             // B's late update
      "camera rig"};
  EXPECT_EQ(log, expected);
}

// Empty slots, destroyed controllers and a disabled avatar are skipped without harm.
TEST_F(FrameOrderTest, EmptyAndDestroyedSlotsAreSkipped) {
  Avatar& a = MakeAvatar("A");
  engine::GameObject& ikHost = scene().CreateGameObject("ik host");
  Probe& ik = ikHost.AddComponent<Probe>();
  ik.log = &log;
  ik.name = "A.ik";
  a.frame.ik = engine::Ref<IFrameStep>(&ik);
  a.frame.mouth = Slot(a, "mouth");
  scene().DestroyImmediate(ikHost);
  player.Step(1.0f / 60);
  EXPECT_EQ(log, std::vector<std::string>{"A.mouth"});
  a.setEnabled(false);
  log.clear();
  player.Step(1.0f / 60);
  EXPECT_TRUE(log.empty());
}

// The avatar's spring bones step after IK in the same frame: a hair bone whose parent IK swings
// this frame lags behind it at once. Stepped before IK (or on their own late update, in whatever
// order they subscribed), they would see last frame's pose and stay at rest for a frame.
TEST_F(FrameOrderTest, SpringBonesReadThePoseIkWroteThisFrame) {
  engine::GameObject& model = scene().CreateGameObject("A");
  engine::GameObject& arm = scene().CreateGameObject("arm", &model.transform());
  engine::GameObject& hair = scene().CreateGameObject("hair", &arm.transform());
  scene().CreateGameObject("tip", &hair.transform()).transform().setLocalPosition({0, 1, 0});
  auto& bone = model.AddComponent<engine::SpringBone>();
  bone.stiffnessForce = 0;
  bone.dragForce = 1;  // no inertia: the tail stays where it was unless the joint moves
  bone.rootBones = {engine::Ref<engine::Transform>(&hair.transform())};
  player.Step(1.0f / 60);  // the bone starts (and would subscribe) before the avatar exists
  Avatar& avatar = model.AddComponent<Avatar>();
  ASSERT_TRUE(avatar.Build(common()));
  EXPECT_TRUE(bone.driven());

  bool swing = false;
  avatar.frame.ik = Slot(avatar, "ik", [&] {
    if (swing) arm.transform().setLocalPosition({1, 0, 0});
  });
  for (int i = 0; i < 3; ++i) player.Step(1.0f / 60);
  const glm::vec3 restTip = hair.transform().TransformPoint({0, 1, 0});
  EXPECT_NEAR(restTip.x, 0, 1e-4f);

  swing = true;
  player.Step(1.0f / 60);
  // The joint moved 1 to +x under a tail left at (0, 1): the hair now points back up-left, 45 degrees.
  const glm::vec3 tip = hair.transform().TransformPoint({0, 1, 0});
  const glm::vec3 root = hair.transform().position();
  EXPECT_NEAR(root.x, 1, 1e-4f);
  EXPECT_NEAR(tip.x - root.x, -std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(tip.y - root.y, std::sqrt(0.5f), 1e-3f);
}
