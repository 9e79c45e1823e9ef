#pragma once
#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

class Collider;
class Rigidbody;
class Scene;

// The rigid-body simulation of one live scene (on Bullet). Made on first use by PhysicsWorld::Of,
// on a root object of its own; bodies and colliders find it when they wake.
//
// Time: the frame loop's physics stage hands each frame's scaled time to Simulate, which runs whole
// steps of `fixedDeltaTime` (at most `maxSubSteps` per frame; the rest carries over, time beyond
// the cap is dropped), so the same inputs give the same motion on every run and at every frame
// rate. After each step the dynamic bodies write their poses to their transforms and the contacts
// that began in that step reach the CollisionListener components of both objects.
//
// Steady state allocates nothing: the bodies' Bullet objects are made when their collider set
// changes, and the contact lists keep their memory.
class PhysicsWorld : public Component {
 public:
  glm::vec3 gravity{0, -9.81f, 0};
  float fixedDeltaTime = 1.0f / 60.0f;
  int maxSubSteps = 4;

  // The world of `scene`, made when there is none yet.
  static PhysicsWorld& Of(Scene& scene);

  PhysicsWorld();
  ~PhysicsWorld() override;
  void Awake() override;

  // Runs the whole steps that `dt` seconds (plus the carried remainder) cover.
  void Simulate(float dt);
  // One step of fixedDeltaTime.
  void Step();

  // Colliders of layers a and b pass through each other (or collide again).
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;

  // Bodies taking part in the simulation now (active, with at least one collider).
  size_t simulatedBodyCount() const;
  // Steps run since the world was made.
  int64_t stepCount() const { return steps_; }

  // Called by bodies and colliders as they wake and go.
  void Register(Rigidbody& body);
  void Unregister(Rigidbody& body);
  void Register(Collider& collider);
  void Unregister(Collider& collider);
  glm::vec3 VelocityOf(const Rigidbody& body) const;
  void SetVelocityOf(Rigidbody& body, const glm::vec3& v);
  glm::vec3 AngularVelocityOf(const Rigidbody& body) const;
  void SetAngularVelocityOf(Rigidbody& body, const glm::vec3& v);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  double carry_ = 0;
  int64_t steps_ = 0;
};

}  // namespace engine
