/*
 * Keeps the requested placement in current_ and writes it to the avatar's root, so a setter
 * applies the full placement again, not just its own part. In a point mode the animation keeps
 * moving the chosen point, so Update repeats the correction; Default mode is written just when
 * something is set.
 */
#include "motion/AvatarTransform.h"

#include <cmath>

namespace avs {

using engine::Transform;

void AvatarTransform::Build(const Target& target) {
  target_ = target;
  current_ = State{};
}

void AvatarTransform::SetMode(Mode mode) {
  current_.mode = mode;
  Apply();
}

void AvatarTransform::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
  current_.position = position;
  const float len = glm::length(rotation);
  // A quaternion of zero or non-finite length cannot be normalised and becomes the identity.
  current_.rotation = std::isfinite(len) && len > 1e-6f ? rotation / len : glm::quat(1, 0, 0, 0);
  Apply();
}

void AvatarTransform::SetScale(const glm::vec3& scale) {
  current_.scale = scale;
  Apply();
}

const Transform* AvatarTransform::PointOf(Mode mode) const {
  switch (mode) {
    case Mode::Face: return target_.face.get();
    case Mode::Body: return target_.body.get();
    case Mode::RightHand: return target_.rightHand.get();
    case Mode::LeftHand: return target_.leftHand.get();
    default: return nullptr;
  }
}

void AvatarTransform::Apply() {
  Transform* root = target_.avatar.get();
  if (!root) return;
  if (current_.mode == Mode::Default) {
    root->setPosition(current_.position);
    root->setRotation(current_.rotation);
    root->setLocalScale(current_.scale);
    subUpdateTransform.Publish(root);
    return;
  }
  UpdateByPoint(PointOf(current_.mode));
}

void AvatarTransform::Update() {
  if (current_.mode != Mode::Default) UpdateByPoint(PointOf(current_.mode));
}

void AvatarTransform::UpdateByPoint(const Transform* point) {
  Transform* root = target_.avatar.get();
  if (!root || !point) return;
  // Scale and rotation come first because both move the point; its position must be read
  // afterwards.
  root->setLocalScale(current_.scale);
  root->setRotation(current_.rotation);
  // With the point at height 1.5 and the wanted height 1.0, d.y is 0.5 and the root goes down by
  // 0.5.
  const glm::vec3 d = point->position() - current_.position;
  root->setPosition(root->position() - d);
  subUpdateTransform.Publish(root);
}

glm::vec3 AvatarTransform::position() const {
  const Transform* root = target_.avatar.get();
  return root ? root->position() : glm::vec3(0);
}

glm::quat AvatarTransform::rotation() const {
  const Transform* root = target_.avatar.get();
  return root ? root->rotation() : glm::quat(1, 0, 0, 0);
}

}  // namespace avs
