#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/gltf/VrmFirstPerson.h"
#include "vrm/VrmBlendShapeProxy.h"

namespace avs {

// A VRM avatar's look-at: the eyes turn towards a target seen from the first-person bone plus its
// offset. The target's yaw and pitch in the head's frame (yaw positive to the avatar's right, pitch
// positive up) go through the file's curves: a Bone look-at turns the eye bones from their rest
// rotation relative to the head (inner and outer curves per eye), a BlendShape look-at sets the four
// look presets. Without a target, or once it is destroyed, the eyes look straight ahead.
class VrmLookAt {
 public:
  // `head`: the first-person bone; the eyes may be null (a Bone look-at then turns nothing).
  VrmLookAt(const engine::VrmFirstPerson& record, engine::Transform& head, engine::Transform* leftEye,
            engine::Transform* rightEye, VrmBlendShapeProxy* proxy);

  void SetTarget(engine::Ref<engine::Transform> target) { target_ = std::move(target); }
  // Straight ahead (yaw 0, pitch 0), no target.
  void Reset();
  bool hasTarget() const { return target_.valid(); }
  // One frame: the angles towards the target and the eyes or presets they drive. Allocates nothing.
  void Step();
  float yaw() const { return yaw_; }
  float pitch() const { return pitch_; }
  engine::VrmFirstPerson::LookAtType type() const { return record_.lookAtType; }

 private:
  struct Eye {
    engine::Ref<engine::Transform> bone;
    glm::quat restInHead{1, 0, 0, 0};  // the eye's rest rotation relative to the head's
  };
  void Turn(Eye& eye, float yaw, float pitch);

  engine::VrmFirstPerson record_;
  engine::Ref<engine::Transform> head_;
  Eye left_, right_;
  VrmBlendShapeProxy* proxy_ = nullptr;
  engine::Ref<engine::Transform> target_;
  float yaw_ = 0, pitch_ = 0;
};

}  // namespace avs
