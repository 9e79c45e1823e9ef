/*
 * Keeps one camera state per mode and writes the current one to the main camera or the rig. Build
 * comes first, because it binds the camera and rig that the other methods reach. The update
 * methods store a state and can publish a notification, but pose and lens change only when Apply
 * runs or one of its two steps is called directly.
 */
#include "view/CameraController.h"

#include <vector>

#include "engine/content/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/text/Text.h"
#include "view/CameraRigController.h"
#include "view/PhotoBoothGroupTarget.h"

namespace avs {

CameraController::CameraController() = default;
CameraController::~CameraController() = default;

void CameraController::Build(engine::Camera& main, const engine::Prefab* cameraRig) {
  main_ = &main;
  target_ = &main.transform();
  engine::Scene& scene = main.scene();
  engine::GameObject& rigObject = cameraRig ? cameraRig->Instantiate(scene) : scene.CreateGameObject("CameraRig");
  if (cameraRig) rigObject.setName(cameraRig->name);
  CameraRigController* rig = rigObject.GetComponent<CameraRigController>();
  // A template without the rig component gets one here, so the rig always exists after Build.
  if (!rig) rig = &rigObject.AddComponent<CameraRigController>();
  rig->Build(main);
  rig_ = rig;
  State s;
  s.position = main.transform().position();
  s.rotation = main.transform().rotation();
  s.isOrth = main.orthographic;
  s.size = main.orthographicSize;
  s.fov = main.fieldOfView;
  // Both modes start from the same snapshot, so applying Default before any update leaves the
  // camera as it was. Roll starts at 0.
  states_ = {s, s};
}

void CameraController::SetMode(Mode mode) {
  current_ = mode;
  subNotifyApply.Publish(this);
}

void CameraController::UpdateDefault(const std::optional<State>& state, bool notify) {
  // Without a state nothing is published either, even when `notify` is true.
  if (!state) return;
  states_[0] = *state;
  if (notify) subNotifyApply.Publish(this);
}

void CameraController::UpdatePhotoBooth(const State& state, const std::vector<PhotoBoothGroupTarget>& targets) {
  states_[1] = state;
  // The group is replaced before publishing, so a subscriber that applies at once already frames
  // the new targets.
  if (CameraRigController* rig = rig_.get()) rig->SetPhotoBoothGroup(targets);
  subNotifyApply.Publish(this);
}

void CameraController::Apply() {
  // This must come before ApplyCamera, because it chooses the transform that the position and
  // rotation are written to.
  ApplyCameraRig(current_ == Mode::PhotoBooth);
  // All has the value 2, past the end of the two-entry array, so the test also guards the index.
  if (current_ == Mode::Default || current_ == Mode::PhotoBooth) ApplyCamera(states_[static_cast<int>(current_)]);
}

void CameraController::ApplyCameraRig(bool enable) {
  CameraRigController* rig = rig_.get();
  if (rig) rig->SetActive(enable);
  engine::Camera* main = main_.get();
  // The rig's virtual camera is moved only when enabled and present. Otherwise the main camera is
  // the target, or null when that is gone too.
  target_ = enable && rig && rig->vcamTransform() ? rig->vcamTransform() : main ? &main->transform() : nullptr;
}

void CameraController::ApplyCamera(const State& state) {
  if (engine::Transform* t = target_.get()) {
    t->setPosition(state.position);
    t->setRotation(state.rotation);
  }
  // The main camera's lens is written in both modes, even when the pose went to the virtual
  // camera.
  if (engine::Camera* main = main_.get()) {
    main->orthographic = state.isOrth;
    main->orthographicSize = state.size;
    main->fieldOfView = state.fov;
  }
  if (CameraRigController* rig = rig_.get()) rig->Apply(state.fov, state.dutch);
}

CameraController::View CameraController::ParseView(std::string_view command) {
  return CameraViewNamed(command).value_or(View::Default);
}

bool CameraController::ParseDefault(std::string_view command) {
  const std::vector<std::string> fields = engine::text::Split(command, ',');
  if (fields.size() < 3) return false;
  const auto y = engine::text::ParseFloat(fields[1]);
  const auto value = engine::text::ParseFloat(fields[2]);
  if (!y || !value) return false;
  State& s = states_[0];
  // Any first field other than exactly "orth" selects perspective. The lens value of the other
  // projection is kept: "persp,1.2,20" sets fov 20 and y 1.2 but leaves the size alone. Nothing is
  // published, so the edit shows after the next Apply in Default mode.
  s.isOrth = fields[0] == "orth";
  if (s.isOrth) s.size = *value;
  else s.fov = *value;
  s.position.y = *y;
  return true;
}

}  // namespace avs
