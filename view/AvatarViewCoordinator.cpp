/*
 * Holds the camera preset and the requested view state of one avatar, and tells subscribers when
 * the view changes. The preset comes from Awake or from an earlier PreBuild, and can later be
 * swapped by a body-scale change or reset. Setters store a value and publish; defaultCamera
 * combines preset and state only when asked.
 */
#include "view/AvatarViewCoordinator.h"

#include <cmath>

namespace avs {

const engine::TypeInfo& AvatarViewCoordinator::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<AvatarViewCoordinator>("AvatarViewCoordinator")
                                        .Base<engine::Behaviour>()
                                        .Field("usePreset", &AvatarViewCoordinator::usePreset)
                                        .Field("optimizeRuntime", &AvatarViewCoordinator::optimizeRuntime)
                                        .Field("preset", &AvatarViewCoordinator::preset)
                                        .Field("variant", &AvatarViewCoordinator::variant)
                                        .Build();
  return t;
}

// Gives main_ a preset from the start, because OptimizeRuntime and defaultCamera dereference it
// without a check and may be called before Awake.
AvatarViewCoordinator::AvatarViewCoordinator() : main_(std::make_shared<ViewCameraPreset>()) {
  main_->usePreset = false;
}

void AvatarViewCoordinator::Awake() {
  if (preBuilt_) return;  // a coordinator added at run time and pre-built before its object woke
  main_ = std::make_shared<ViewCameraPreset>();
  main_->usePreset = usePreset;
  main_->optimizeRuntime = optimizeRuntime;
  main_->data = std::make_shared<ViewCameraPresetRuntime>(preset);
}

void AvatarViewCoordinator::PreBuild(const ViewCameraPresetRuntime& runtime) {
  auto preset = std::make_shared<ViewCameraPreset>();
  preset->data = std::make_shared<ViewCameraPresetRuntime>(runtime);
  main_ = std::move(preset);
  preBuilt_ = true;
}

void AvatarViewCoordinator::PreBuild(std::shared_ptr<ViewCameraPreset> preset) {
  // A null preset changes nothing and leaves preBuilt_ unset, so Awake still installs the authored
  // one.
  if (!preset) return;
  main_ = std::move(preset);
  preBuilt_ = true;
}

// Resets view, scale and height to their defaults but keeps the preset, and does not publish.
void AvatarViewCoordinator::Build() { current_ = State{}; }

void AvatarViewCoordinator::SetView(CameraController::View view) {
  current_.view = view;
  // Subscribers receive a pointer to the live member, so its contents change with later calls.
  subUpdateView.Publish(&current_);
}

void AvatarViewCoordinator::SetDolly(float scale) {
  // NaN or infinity is dropped without publishing, which keeps the last finite scale in use.
  if (!std::isfinite(scale)) return;
  current_.dollyScale = scale;
  subUpdateView.Publish(&current_);
}

void AvatarViewCoordinator::SetFaceHeight(float y) {
  if (!std::isfinite(y)) return;
  current_.dollyHeight = y;
  subUpdateView.Publish(&current_);
}

void AvatarViewCoordinator::OnBoneScaleUpdate(const std::string& presetName) {
  if (variant)
    if (auto found = variant->GetPresetByName(presetName)) main_ = std::move(found);
  subUpdateView.Publish(&current_);
}

void AvatarViewCoordinator::ResetRuntime() { main_ = ViewCameraPreset::Defaults(); }

void AvatarViewCoordinator::OptimizeRuntime(float neckToFaceOffset) { main_->OptimizeRuntime(neckToFaceOffset); }

std::optional<CameraController::State> AvatarViewCoordinator::defaultCamera() const {
  return main_->GetCameraState(current_.view, current_.dollyScale, current_.dollyHeight);
}

}  // namespace avs
