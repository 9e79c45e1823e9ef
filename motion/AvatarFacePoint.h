#pragma once
#include "common/AvatarStatus.h"
#include "engine/anim/HumanoidBoneMap.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// Where the avatar's face is: a target object on the head bone ("face_point_target"), and fixed
// reference points ("fixed_point" with "ground", "face", "body", "neck" under the avatar root) that
// record the pose each time the avatar is placed. They move with the root, not with the animation:
// the camera, the photo booth and captures frame the avatar with them.
class AvatarFacePoint : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarFacePoint)
 public:
  using Status = AvatarStatus::FaceStatus;
  struct Point {
    engine::Ref<engine::Transform> ground, face, body, neck;
    // World height of `face` minus that of `neck`; 0 before Build.
    float neckToFaceOffset() const;
  };
  struct Focus {
    engine::Ref<engine::Transform> target;
    float face = 0.1f;  // the head scale
    Point point;
  };

  Status status;
  Point fixedPoint;
  engine::Ref<engine::Transform> target;

  // Creates the face target on the head bone and the fixed points. A rig without a head bone gets
  // no face target (logged; the fixed face point then stays at the root); a rig without a neck
  // bone uses the head bone as neck.
  void Build(const engine::HumanoidBoneMap::Bones& bones);
  // Moves the face target to `status.targetOffset` on the head bone. The record is not kept: the
  // head scale of `focus` stays the face point's own.
  void SetStatus(const Status& status);
  // Moves the fixed points to the present pose, then every FacePointTransform under the avatar to
  // the fixed face point.
  void UpdateBasePoint();

  Focus focus() const { return {target, status.headScale, fixedPoint}; }
  engine::Transform* body() const { return body_.get(); }
  engine::Transform* neck() const { return neck_.get(); }
  engine::Transform* leftHand() const { return leftHand_.get(); }
  engine::Transform* rightHand() const { return rightHand_.get(); }

 private:
  engine::Ref<engine::Transform> body_, neck_, leftHand_, rightHand_;
};

}  // namespace avs
