#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CollisionListener.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/time/Player.h"

namespace engine {
namespace {

struct Recorder : CollisionListener {
  std::vector<Collision> hits;
  std::function<void(const Collision&)> then;
  void OnCollisionEnter(const Collision& c) override {
    hits.push_back(c);
    if (then) then(c);
  }
};

// A floor (a lone box collider, top at y = 0) and a ball of radius 0.1 dropped from `height`.
struct Drop {
  Player player;
  Scene& scene = player.scene();
  GameObject& floor = scene.CreateGameObject("floor");
  GameObject& ball = scene.CreateGameObject("ball");
  Rigidbody* body = nullptr;
  SphereCollider* sphere = nullptr;
  Recorder* ballHits = nullptr;
  Recorder* floorHits = nullptr;
  explicit Drop(float height = 2.0f, float bounciness = 0.6f) {
    floor.transform().setPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {10, 1, 10};
    floorHits = &floor.AddComponent<Recorder>();
    ball.transform().setPosition({0, height, 0});
    body = &ball.AddComponent<Rigidbody>();
    sphere = &ball.AddComponent<SphereCollider>();
    sphere->radius = 0.1f;
    sphere->material.bounciness = bounciness;
    ballHits = &ball.AddComponent<Recorder>();
  }
  void Run(int frames, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) player.Step(dt);
  }
  float y() const { return ball.transform().position().y; }
};

TEST(Physics, ABallFallsBouncesAndSettlesTheSameWayOnEveryRunAndAtEveryFrameRate) {
  Drop drop;
  drop.Run(30);  // 0.5 s of free fall
  EXPECT_NEAR(drop.y(), 2.0f - 0.5f * 9.81f * 0.25f, 0.05f);
  EXPECT_TRUE(drop.ballHits->hits.empty());
  float lowest = drop.y(), highestAfter = -1;
  bool bounced = false;
  std::vector<float> trace;
  for (int i = 0; i < 240; ++i) {
    drop.Run(1);
    trace.push_back(drop.y());
    if (!drop.ballHits->hits.empty() && drop.body->velocity().y > 0.5f) bounced = true;
    lowest = std::min(lowest, drop.y());
    if (bounced) highestAfter = std::max(highestAfter, drop.y());
  }
  EXPECT_TRUE(bounced);
  EXPECT_GT(highestAfter, 0.3f);       // bounciness 0.6 from 2 m
  EXPECT_GT(lowest, 0.05f);            // never through the floor
  EXPECT_NEAR(drop.y(), 0.1f, 0.02f);  // at rest on it
  // Each touch-down is one enter on both sides, naming the other side.
  ASSERT_FALSE(drop.ballHits->hits.empty());
  EXPECT_EQ(drop.ballHits->hits.size(), drop.floorHits->hits.size());
  const Collision& first = drop.ballHits->hits.front();
  EXPECT_EQ(first.gameObject.get(), &drop.floor);
  EXPECT_EQ(first.rigidbody.get(), nullptr);
  EXPECT_NEAR(first.normal.y, 1.0f, 1e-3f);
  EXPECT_EQ(drop.floorHits->hits.front().rigidbody.get(), drop.body);
  EXPECT_EQ(drop.floorHits->hits.front().collider.get(), drop.sphere);
  EXPECT_LT(drop.ballHits->hits.size(), 12u);  // resting contact is not reported again

  // A second run repeats the motion exactly; at 30 frames per second it passes the same states.
  Drop again;
  again.Run(30);
  Drop halfRate;
  halfRate.Run(15, 1.0f / 30.0f);
  EXPECT_EQ(again.y(), halfRate.y());
  for (size_t i = 0; i < trace.size(); ++i) {
    again.Run(1);
    ASSERT_EQ(again.y(), trace[i]) << "frame " << i;
  }
}

TEST(Physics, KinematicCollidersFollowTheirBonesAndLayersCanPassThrough) {
  // A "head" sphere on a bone that moves between frames: the ball hits it where the bone is now.
  Drop drop(2.0f, 0.2f);
  GameObject& bone = drop.scene.CreateGameObject("bone");
  GameObject& head = drop.scene.CreateGameObject("head", &bone.transform());
  auto& headCollider = head.AddComponent<SphereCollider>();
  headCollider.radius = 0.1f;
  auto& headHits = head.AddComponent<Recorder>();
  bone.transform().setPosition({3, 1, 0});
  drop.Run(5);
  bone.transform().setPosition({0, 1, 0});
  drop.Run(60);
  ASSERT_FALSE(headHits.hits.empty());
  EXPECT_EQ(headHits.hits.front().rigidbody.get(), drop.body);
  EXPECT_EQ(drop.ballHits->hits.front().collider.get(), &headCollider);
  EXPECT_EQ(drop.ballHits->hits.front().gameObject.get(), &head);
  EXPECT_GT(drop.y(), 1.0f);  // stopped on top of the head, not on the floor
  EXPECT_EQ(headCollider.attachedRigidbody(), nullptr);
  EXPECT_EQ(drop.sphere->attachedRigidbody(), drop.body);

  Drop ghost;
  ghost.sphere->layer = 3;
  PhysicsWorld::Of(ghost.scene).IgnoreLayerCollision(3, 0);
  ghost.Run(120);
  EXPECT_LT(ghost.y(), -1.0f);
  EXPECT_TRUE(ghost.ballHits->hits.empty());
  EXPECT_TRUE(PhysicsWorld::Of(ghost.scene).GetIgnoreLayerCollision(0, 3));
}

TEST(Physics, SwitchedOffBodiesLeaveAndComeBackWhereTheirTransformIsWithTheirVelocity) {
  Drop drop;
  PhysicsWorld& world = PhysicsWorld::Of(drop.scene);
  drop.Run(120);
  ASSERT_FALSE(drop.ballHits->hits.empty());
  EXPECT_EQ(world.simulatedBodyCount(), 2u);
  drop.ball.SetActive(false);
  drop.Run(1);
  EXPECT_EQ(world.simulatedBodyCount(), 1u);
  // Reset as a pool does: new place, new velocity, on again; the next touch-down is a new enter.
  drop.ball.transform().setPosition({1, 1, 0});
  drop.body->setVelocity({0, 3, 0});
  const size_t before = drop.ballHits->hits.size();
  drop.ball.SetActive(true);
  drop.Run(1);
  EXPECT_GT(drop.y(), 1.0f);  // thrown upwards from its new place
  EXPECT_NEAR(drop.ball.transform().position().x, 1.0f, 1e-4f);
  drop.Run(120);
  EXPECT_GT(drop.ballHits->hits.size(), before);
  // Teleporting an active body by hand moves it there.
  drop.ball.transform().setPosition({-2, 3, 0});
  drop.body->setVelocity({0, 0, 0});
  drop.Run(1);
  EXPECT_NEAR(drop.ball.transform().position().x, -2.0f, 1e-4f);
  EXPECT_GT(drop.y(), 2.9f);
}

TEST(Physics, ObjectsDestroyedOrSwitchedOffInsideACollisionCallbackAreSafe) {
  Drop drop;
  drop.ballHits->then = [&](const Collision&) { drop.ball.SetActive(false); };
  drop.floorHits->then = [&](const Collision&) { drop.scene.Destroy(drop.floor); };
  drop.Run(120);
  EXPECT_EQ(drop.ballHits->hits.size(), 1u);
  EXPECT_EQ(PhysicsWorld::Of(drop.scene).simulatedBodyCount(), 0u);
  // A collider removed from a live body changes its shape; the body goes on falling.
  Drop other;
  other.Run(10);
  other.scene.DestroyImmediate(*other.sphere);
  other.Run(10);
  EXPECT_EQ(PhysicsWorld::Of(other.scene).simulatedBodyCount(), 1u);  // the floor
}

}  // namespace
}  // namespace engine
