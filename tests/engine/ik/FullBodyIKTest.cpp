/*
 * Exercises FullBodyIK on a small upright skeleton. Each Body owns a fresh scene, finds its bones
 * on construction and starts with the target at the head. A test then moves or turns the target,
 * sets the weights, calls Solve once and reads the resulting transforms. The checks cover poses
 * that must stay untouched, reach, bone lengths, blending of the head turn and the limit of each
 * bone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ik/FullBodyIK.h"
#include "engine/math/Euler.h"

namespace engine {
namespace {

// root -> hips -> spine -> chest -> upperChest -> neck -> head, upright, plus a leg that must never
// move, and a target object.
struct Body {
  // Declared first because the references below are initialised from it, in order of declaration.
  Scene scene{false};
  GameObject& root = scene.CreateGameObject("root");
  GameObject& target = scene.CreateGameObject("target");
  FullBodyIK& ik = root.AddComponent<FullBodyIK>();
  std::vector<Transform*> chain;
  Transform* leg = nullptr;
  Body() {
    Transform* parent = &root.transform();
    const std::pair<const char*, float> bones[] = {{"Hips", 0.9f}, {"spine", 0.1f}, {"chest", 0.1f},
                                                   {"upperChest", 0.1f}, {"neck", 0.12f}, {"head", 0.08f}};
    for (auto [name, up] : bones) {
      Transform& t = scene.CreateGameObject(name, parent).transform();
      // Each offset is relative to the previous bone, so the head ends at 0.9 + 0.1 + 0.1 + 0.1 +
      // 0.12 + 0.08 = 1.4 above the root.
      t.setLocalPosition({0, up, 0});
      chain.push_back(&t);
      parent = &t;
    }
    leg = &scene.CreateGameObject("leftUpperLeg", chain[0]).transform();
    leg->setLocalPosition({0.1f, -0.05f, 0});
    // Bones are found only after the whole hierarchy exists.
    EXPECT_TRUE(ik.DetectBones());
    ik.headTarget = &target.transform();
    // Starting at the head means there is no position error to solve until a test moves the
    // target.
    target.transform().setPosition(head().position());
  }
  Transform& head() const { return *chain.back(); }
  // Needs i of at least 1, since it measures from the bone before.
  float Length(size_t i) const { return glm::length(chain[i]->position() - chain[i - 1]->position()); }
  // Turns the forward axis +Z by q and measures its heading in the XZ plane, in degrees. A 30
  // degree turn gives f = (0.5, 0, 0.866), and atan2 returns 30.
  static float Yaw(const glm::quat& q) {
    const glm::vec3 f = q * glm::vec3(0, 0, 1);
    return std::atan2(f.x, f.z) * 57.2957795f;
  }
};

TEST(FullBodyIK, FindsTheSpineChainAndLeavesThePoseAloneAtWeightZero) {
  Body body;
  ASSERT_EQ(body.ik.bones().size(), 5u);  // spine, chest, upperChest, neck, head
  EXPECT_EQ(body.ik.hips(), body.chain[0]);
  EXPECT_EQ(body.ik.head(), &body.head());
  body.chain[2]->setLocalEulerAngles({5, 0, 0});  // an animated pose
  body.target.transform().setPosition({0.3f, 1.2f, 0.2f});
  body.target.transform().setRotation(QuatFromEuler({10, 40, 0}));
  std::vector<glm::quat> before;
  for (Transform* t : body.chain) before.push_back(t->localRotation());
  // Three ways to have no effect: no overall weight, both head weights at zero, and an overall
  // weight that is NaN.
  struct Weights {
    float overall, position, rotation;
  } cases[] = {{0, 1, 1}, {1, 0, 0}, {std::nanf(""), 1, 1}};
  for (const Weights& w : cases) {
    body.ik.positionWeight = w.overall;
    body.ik.headPositionWeight = w.position;
    body.ik.headRotationWeight = w.rotation;
    body.ik.Solve();
    // Exact equality is intended: even a rewrite of the same pose with rounding error would fail.
    for (size_t i = 0; i < body.chain.size(); ++i) EXPECT_EQ(body.chain[i]->localRotation(), before[i]) << i;
  }
  // A disabled solver, or one without a target, does nothing either.
  body.ik.positionWeight = body.ik.headPositionWeight = body.ik.headRotationWeight = 1;
  // The weights are now full and the target is still displaced, so only the disabled state can
  // keep the pose.
  body.ik.setEnabled(false);
  body.ik.Solve();
  EXPECT_EQ(body.chain[3]->localRotation(), before[3]);
  Scene scene(false);
  EXPECT_FALSE(scene.CreateGameObject("empty").AddComponent<FullBodyIK>().DetectBones());
}

TEST(FullBodyIK, ReachesReachableTargetsAndReachesTowardsOthersWithoutStretching) {
  // With the hips fixed, the lowest joint that can turn is the spine, 0.4 below the head. The
  // first goal is sqrt(0.38² + 0.08²) = 0.388 from it, within reach; the last is about 3.03 away.
  struct Case {
    glm::vec3 offset;
    bool reachable;
  } cases[] = {{{0, -0.02f, 0.08f}, true}, {{0.06f, -0.01f, 0}, true}, {{0, 1, 1}, false}, {{0, 0, 3}, false}};
  for (const Case& c : cases) {
    Body body;
    std::vector<float> lengths;
    for (size_t i = 1; i < body.chain.size(); ++i) lengths.push_back(body.Length(i));
    const glm::vec3 start = body.head().position();
    const glm::vec3 goal = start + c.offset;
    body.target.transform().setPosition(goal);
    body.ik.headPositionWeight = 1;
    body.ik.Solve();
    // Before solving, the miss equals the length of the offset, so an unreachable goal passes only
    // if the head ends more than 0.01 closer.
    const float miss = glm::length(body.head().position() - goal);
    if (c.reachable)
      EXPECT_LT(miss, 2e-3f) << c.offset.x << "," << c.offset.y << "," << c.offset.z;
    else
      EXPECT_LT(miss, glm::length(c.offset) - 0.01f) << "moves towards it";
    for (size_t i = 1; i < body.chain.size(); ++i) EXPECT_NEAR(body.Length(i), lengths[i - 1], 1e-5f);
    EXPECT_NEAR(body.leg->position().x, 0.1f, 1e-6f);
    EXPECT_EQ(body.chain[0]->rotation(), glm::quat(1, 0, 0, 0)) << "the hips stay";
  }
}

TEST(FullBodyIK, HeadTurnIsBlendedByItsWeightSharedAlongTheSpineAndLimited) {
  struct Case {
    // The expected yaw is yaw * weight * overall, for example -20 * 0.8 * 1 = -16.
    float yaw, weight, overall, expected;
  } cases[] = {{30, 1, 1, 30}, {30, 0.5f, 1, 15}, {30, 1, 0.5f, 15}, {-20, 0.8f, 1, -16}};
  for (const Case& c : cases) {
    Body body;
    body.target.transform().setRotation(QuatFromEuler({0, c.yaw, 0}));
    body.ik.positionWeight = c.overall;
    body.ik.headPositionWeight = 1;
    body.ik.headRotationWeight = c.weight;
    body.ik.Solve();
    EXPECT_NEAR(Body::Yaw(body.head().rotation()), c.expected, 0.5f) << c.yaw << " " << c.weight;
    // World rotation adds up along the chain, so the neck must show part of the turn but less than
    // the head.
    const float neck = Body::Yaw(body.chain[4]->rotation());
    EXPECT_GT(std::abs(neck), 1.0f) << "the spine takes part";
    EXPECT_LT(std::abs(neck), std::abs(c.expected));
  }
  // A turn beyond every limit: no bone leaves its limit.
  Body body;
  body.target.transform().setRotation(QuatFromEuler({0, 170, 0}));
  body.ik.headRotationWeight = 1;
  body.ik.Solve();
  for (const auto& b : body.ik.bones()) {
    const glm::quat local = b.transform->localRotation();
    // The angle of a unit quaternion is 2 * acos(|w|). The absolute value treats q and -q as the
    // same rotation, and the min keeps rounding above 1 from making acos return NaN.
    EXPECT_LE(2 * std::acos(std::min(1.0f, std::abs(local.w))) * 57.2957795f, b.maxAngle + 0.01f);
  }
  // A target with non-finite values is ignored.
  Body broken;
  broken.ik.headPositionWeight = broken.ik.headRotationWeight = 1;
  broken.target.transform().setPosition({std::numeric_limits<float>::infinity(), 0, 0});
  broken.ik.Solve();
  // NaN compares unequal to everything, so this also fails if the infinity spreads into the
  // rotations.
  EXPECT_EQ(broken.head().rotation(), glm::quat(1, 0, 0, 0));
}

}  // namespace
}  // namespace engine
