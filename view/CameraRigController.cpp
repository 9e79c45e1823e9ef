/*
 * Forwards lens, group and on/off changes to a single virtual camera. Build makes sure that camera
 * exists and connects it to the main camera; the other methods do nothing, or return false or
 * null, while it is missing.
 */
#include "view/CameraRigController.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace avs {

const engine::TypeInfo& CameraRigController::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<CameraRigController>("CameraRigController")
                                        .Base<engine::Behaviour>()
                                        .Field("vcam", &CameraRigController::vcam)
                                        .Build();
  return t;
}

void CameraRigController::Build(engine::Camera& brain) {
  transform().SetParent(brain.transform().parent(), true);
  // A camera that is already assigned wins, then one found among the children, and only then is a
  // new one added.
  if (!vcam) vcam = gameObject().GetComponentInChildren<engine::VirtualCamera>(true);
  if (!vcam) vcam = &gameObject().AddComponent<engine::VirtualCamera>();
  vcam->output = &brain;
  SetActive(false);
}

void CameraRigController::SetActive(bool active) {
  // Active means the virtual camera's own enabled flag; the rig's game object is not switched.
  if (engine::VirtualCamera* v = vcam.get()) v->setEnabled(active);
}

bool CameraRigController::active() const {
  const engine::VirtualCamera* v = vcam.get();
  return v && v->enabled();
}

void CameraRigController::Apply(float fov, float dutch) {
  if (engine::VirtualCamera* v = vcam.get()) {
    v->fieldOfView = fov;
    v->dutch = dutch;
  }
}

engine::Transform* CameraRigController::vcamTransform() const {
  const engine::VirtualCamera* v = vcam.get();
  return v ? &v->transform() : nullptr;
}

void CameraRigController::SetPhotoBoothGroup(const std::vector<PhotoBoothGroupTarget>& targets) {
  engine::VirtualCamera* v = vcam.get();
  if (!v) return;
  // Clearing first makes each call replace the group, and an empty list leaves no targets.
  v->targets.clear();
  for (const PhotoBoothGroupTarget& t : targets) v->targets.push_back({t.transform, t.weight, t.radius});
}

}  // namespace avs
