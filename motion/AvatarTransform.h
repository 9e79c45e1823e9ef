#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/rx/Subject.h"

namespace avs {

// Places an avatar in the world: its root directly (Default), or so that a body point (face, body,
// a hand) lands on `current.position`, re-placed every frame while the animation moves that point.
// The avatar calls Update in its placement slot each frame.
class AvatarTransform {
 public:
  enum class Mode { Default = 0, Face = 1, Body = 2, RightHand = 3, LeftHand = 4 };
  struct Target {
    engine::Ref<engine::Transform> avatar, face, body, leftHand, rightHand;
  };
  struct State {
    Mode mode = Mode::Default;
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
  };

  void Build(const Target& target);
  void SetMode(Mode mode);
  void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);
  void SetScale(const glm::vec3& scale);
  void Apply();
  // In a point mode: places the root by that point. Nothing in Default mode.
  void Update();
  void UpdateByPoint(const engine::Transform* point);

  const State& current() const { return current_; }
  glm::vec3 position() const;
  glm::quat rotation() const;
  engine::Subject<engine::Transform*>& OnUpdateTransform() { return subUpdateTransform; }

 private:
  const engine::Transform* PointOf(Mode mode) const;
  Target target_;
  State current_;
  engine::Subject<engine::Transform*> subUpdateTransform;
};

}  // namespace avs
