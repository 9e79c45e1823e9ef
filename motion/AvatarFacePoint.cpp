/*
 * Build makes the points and keeps references to the bones; UpdateBasePoint later copies world
 * positions from the live pose to the fixed points and passes the face position on to the
 * FacePointTransforms. Only positions are copied, so the points' rotations do not follow the
 * bones. Missing bones are tolerated throughout, and their points simply are not moved.
 */
#include "motion/AvatarFacePoint.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "motion/FacePointTransform.h"

namespace avs {

using engine::Transform;
using engine::TypeBuilder;

const engine::TypeInfo& AvatarFacePoint::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<AvatarFacePoint>("AvatarFacePoint").Base<engine::Behaviour>().Build();
  return t;
}

const engine::TypeInfo& FacePointTransform::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<FacePointTransform>("FacePointTransform").Base<engine::Behaviour>().Build();
  return t;
}

void FacePointTransform::SetFocus(const Transform& focus) { transform().setPosition(focus.position()); }

// With the face at height 1.5 and the neck at 1.4 this gives 0.1; it is negative when the face is
// below the neck, and 0 when either point is missing.
float AvatarFacePoint::Point::neckToFaceOffset() const {
  const Transform* f = face.get();
  const Transform* n = neck.get();
  return f && n ? f->position().y - n->position().y : 0.0f;
}

void AvatarFacePoint::Build(const engine::HumanoidBoneMap::Bones& bones) {
  engine::Scene& s = scene();
  Transform* head = bones.Get("head");
  body_ = bones.Get("spine");
  neck_ = bones.Get("neck") ? bones.Get("neck") : head;
  leftHand_ = bones.Get("leftHand");
  rightHand_ = bones.Get("rightHand");
  if (head) {
    engine::GameObject& t = s.CreateGameObject("face_point_target", head);
    // The target starts exactly on the head bone with no rotation or scale of its own; SetStatus
    // then shifts it in the bone's local space.
    t.transform().setLocalPosition(glm::vec3(0));
    t.transform().setLocalRotation(glm::quat(1, 0, 0, 0));
    t.transform().setLocalScale(glm::vec3(1));
    target = &t.transform();
  } else {
    engine::Debug::LogWarning("AvatarFacePoint: \"" + gameObject().name() + "\" has no humanoid head bone; no face target");
  }
  // Created at the scene origin, attached keeping their world placement.
  engine::GameObject& fixed = s.CreateGameObject("fixed_point");
  fixed.transform().SetParent(&transform(), true);
  auto point = [&](const char* name) -> Transform* {
    engine::GameObject& go = s.CreateGameObject(name);
    go.transform().SetParent(&fixed.transform(), true);
    return &go.transform();
  };
  fixedPoint.ground = point("ground");
  fixedPoint.face = point("face");
  fixedPoint.body = point("body");
  fixedPoint.neck = point("neck");
}

// Needs the target that Build creates; before that, or on a rig without a head bone, the offset is
// dropped.
void AvatarFacePoint::SetStatus(const Status& s) {
  if (Transform* t = target.get()) t->setLocalPosition(s.targetOffset);
}

void AvatarFacePoint::UpdateBasePoint() {
  auto moveTo = [](const engine::Ref<Transform>& point, const Transform* to) {
    if (Transform* p = point.get(); p && to) p->setPosition(to->position());
  };
  // The ground point takes the root's own position, whatever the animated bones do.
  moveTo(fixedPoint.ground, &transform());
  moveTo(fixedPoint.face, target.get());
  moveTo(fixedPoint.body, body_.get());
  moveTo(fixedPoint.neck, neck_.get());
  // This has to follow the moves above, since the components are given the fixed face point's new
  // position.
  if (const Transform* face = fixedPoint.face.get())
    for (FacePointTransform* f : gameObject().GetComponentsInChildren<FacePointTransform>(true)) f->SetFocus(*face);
}

}  // namespace avs
