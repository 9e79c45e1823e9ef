#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/springbone/SpringBone.h"
#include "engine/springbone/SpringBoneCollider.h"

namespace engine {
namespace {

// A chain root -> a -> b hanging sideways along +x from a fixed root, 0.1 apart.
struct Chain {
  Scene scene{false};
  GameObject& root = scene.CreateGameObject("root");
  GameObject& a = scene.CreateGameObject("a", &root.transform());
  GameObject& b = scene.CreateGameObject("b", &a.transform());
  SpringBone& bone = root.AddComponent<SpringBone>();
  Chain() {
    a.transform().setLocalPosition({0.1f, 0, 0});
    b.transform().setLocalPosition({0.1f, 0, 0});
    bone.rootBones = {&a.transform()};
  }
  void Run(int steps, float dt = 1.0f / 60.0f) {
    bone.Prepare();
    for (int i = 0; i < steps; ++i) bone.Advance(dt);
  }
  glm::vec3 Tail() const { return b.transform().position(); }
};

TEST(SpringBone, ChainsFallUnderGravityKeepTheirLengthAndSpringBackWhenStiff) {
  struct Case {
    float stiffness, gravity;
    bool falls;
  } cases[] = {{0, 2, true}, {4, 0, false}, {0, 0, false}};
  for (const Case& c : cases) {
    Chain chain;
    chain.bone.stiffnessForce = c.stiffness;
    chain.bone.gravityPower = c.gravity;
    chain.Run(120);
    const glm::vec3 tail = chain.Tail();
    EXPECT_EQ(tail.y < -0.05f, c.falls) << c.stiffness << " " << c.gravity << ": " << tail.y;
    EXPECT_NEAR(glm::length(tail - chain.a.transform().position()), 0.1f, 1e-3f);
    EXPECT_NEAR(chain.a.transform().position().x, 0.1f, 1e-6f);  // joints turn, they do not move
  }
  EXPECT_EQ(Chain().bone.jointCount(), 0u);  // nothing before the first Prepare
  // Pulled down, then let go: stiffness brings the chain back towards its rest direction.
  Chain chain;
  chain.bone.stiffnessForce = 0;
  chain.bone.gravityPower = 2;
  chain.Run(60);
  ASSERT_LT(chain.Tail().y, -0.05f);
  chain.bone.stiffnessForce = 4;
  chain.bone.gravityPower = 0;
  chain.Run(600);
  EXPECT_GT(chain.Tail().y, -0.01f);
}

TEST(SpringBone, CollidersKeepTheJointsOutAndDestroyedOnesAreSkipped) {
  Chain chain;
  chain.bone.gravityPower = 2;
  chain.bone.stiffnessForce = 0;
  chain.bone.hitRadius = 0.01f;
  GameObject& obstacle = chain.scene.CreateGameObject("obstacle");
  obstacle.transform().setLocalPosition({0.2f, -0.06f, 0});
  auto& collider = obstacle.AddComponent<SpringBoneCollider>();
  collider.colliders = {{{0, 0, 0}, 0.04f}};
  chain.bone.colliders = {&collider, nullptr};
  chain.Run(240);
  for (const glm::vec3 p : {chain.Tail()})
    EXPECT_GE(glm::length(p - obstacle.transform().position()), 0.05f - 1e-3f);
  chain.scene.DestroyImmediate(obstacle);
  chain.Run(10);  // no crash, and the chain now falls freely
  EXPECT_LT(chain.Tail().y, -0.05f);
}

TEST(SpringBone, PrepareFindsTheJointsAgainWhenTheChainIsReplacedAndBadStepsAreIgnored) {
  Chain chain;
  chain.Run(1);
  EXPECT_EQ(chain.bone.jointCount(), 2u);  // a, and b with its 7 cm virtual tail
  const glm::quat before = chain.a.transform().localRotation();
  chain.bone.Advance(std::numeric_limits<float>::quiet_NaN());
  chain.bone.Advance(-1);
  EXPECT_EQ(chain.a.transform().localRotation(), before);
  chain.scene.DestroyImmediate(chain.b);
  chain.Run(1);
  EXPECT_EQ(chain.bone.jointCount(), 1u);
}

}  // namespace
}  // namespace engine
