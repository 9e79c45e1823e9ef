/*
 * Turns a target's position into yaw and pitch in the head's frame and sends them through the
 * record's curves to the eye bones or the blend-shape proxy. The constructor captures how the eyes
 * sit relative to the head, so it must run while the model is still in its rest pose. Step
 * measures the angles afresh from the current head and target; for blend shapes it sets proxy
 * values and leaves applying them to the caller.
 */
#include "vrm/VrmLookAt.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/math/Euler.h"

namespace avs {

using Preset = VrmBlendShapeProxy::Preset;

VrmLookAt::VrmLookAt(const engine::VrmFirstPerson& record, engine::Transform& head, engine::Transform* leftEye,
                     engine::Transform* rightEye, VrmBlendShapeProxy* proxy)
    : record_(record), head_(&head), proxy_(proxy) {
  const glm::quat toHead = glm::inverse(head.rotation());
  if (leftEye) left_ = {leftEye, toHead * leftEye->rotation()};
  if (rightEye) right_ = {rightEye, toHead * rightEye->rotation()};
}

void VrmLookAt::Reset() {
  target_ = nullptr;
  Step();
}

void VrmLookAt::Step() {
  engine::Transform* head = head_.get();
  if (!head) return;
  float yaw = 0, pitch = 0;
  if (const engine::Transform* target = target_.get()) {
    const glm::vec3 eye = head->TransformPoint(record_.firstPersonBoneOffset);
    const glm::vec3 local = glm::inverse(head->rotation()) * (target->position() - eye);
    // A target lying on the eye point has no direction, so both angles stay 0.
    if (glm::dot(local, local) > 1e-12f) {
      constexpr float deg = 180.0f / glm::pi<float>();
      // With local = (1, 0, 1) the yaw is atan2(1, 1) = 45 degrees and the pitch 0.
      yaw = std::atan2(local.x, local.z) * deg;
      pitch = std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)) * deg;
    }
  }
  yaw_ = yaw;
  pitch_ = pitch;
  const float vertical = pitch < 0 ? -record_.lookAtVerticalDown.Map(-pitch) : record_.lookAtVerticalUp.Map(pitch);
  if (record_.lookAtType == engine::VrmFirstPerson::LookAtType::Bone) {
    // Looking to the right turns the left eye inwards and the right eye outwards.
    Turn(left_, yaw < 0 ? -record_.lookAtHorizontalOuter.Map(-yaw) : record_.lookAtHorizontalInner.Map(yaw), vertical);
    Turn(right_, yaw < 0 ? -record_.lookAtHorizontalInner.Map(-yaw) : record_.lookAtHorizontalOuter.Map(yaw), vertical);
    return;
  }
  if (!proxy_) return;
  const float horizontal = record_.lookAtHorizontalOuter.Map(yaw);
  proxy_->SetValue(Preset::LookLeft, yaw < 0 ? horizontal : 0);
  proxy_->SetValue(Preset::LookRight, yaw > 0 ? horizontal : 0);
  proxy_->SetValue(Preset::LookDown, pitch < 0 ? record_.lookAtVerticalDown.Map(-pitch) : 0);
  proxy_->SetValue(Preset::LookUp, pitch > 0 ? record_.lookAtVerticalUp.Map(pitch) : 0);
}

void VrmLookAt::Turn(Eye& eye, float yaw, float pitch) {
  engine::Transform* bone = eye.bone.get();
  engine::Transform* head = head_.get();
  if (!bone || !head) return;
  // Pitch up is a negative turn about x (which tips +z towards -y).
  const glm::quat world = head->rotation() * engine::QuatFromEuler({-pitch, yaw, 0}) * eye.restInHead;
  const engine::Transform* parent = bone->parent();
  // The parent's world rotation is divided out because the bone takes a local one. World starts
  // from the captured rest rotation, so turns do not add up from frame to frame.
  bone->setLocalRotation(parent ? glm::inverse(parent->rotation()) * world : world);
}

}  // namespace avs
