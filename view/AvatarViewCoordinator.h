#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ViewCameraPresetRuntime.h"
#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "engine/rx/Subject.h"
#include "view/CameraController.h"
#include "view/ViewCameraPreset.h"
#include "view/ViewCameraVariant.h"

namespace avs {

// The camera framing one avatar asks for: its view preset, the requested view, the dolly scale
// and the face height. Each change publishes OnUpdateView; the scene manager then puts
// defaultCamera() on the main camera.
class AvatarViewCoordinator : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarViewCoordinator)
 public:
  struct State {
    CameraController::View view = CameraController::View::Default;
    float dollyScale = 1;
    float dollyHeight = 0;  // the face's world height
  };

  AvatarViewCoordinator();

  // Authored on the avatar template: the preset the avatar starts with (usePreset false: none,
  // the camera is then left where it is).
  bool usePreset = false;
  bool optimizeRuntime = false;
  ViewCameraPresetRuntime preset;
  // The presets per body-scale preset (authored on the template; none on a coordinator made at
  // run time).
  std::shared_ptr<ViewCameraVariant> variant;

  // Takes the authored preset, unless a PreBuild came first.
  void Awake() override;

  void PreBuild(const ViewCameraPresetRuntime& runtime);
  void PreBuild(std::shared_ptr<ViewCameraPreset> preset);
  void Build();
  void SetView(CameraController::View view);
  void SetDolly(float scale);
  void SetFaceHeight(float y);
  // The variant's preset of that name becomes the preset (else it stays: with a warning when the
  // variant lacks the name). Publishes in every case.
  void OnBoneScaleUpdate(const std::string& presetName);
  void ResetRuntime();
  void OptimizeRuntime(float neckToFaceOffset);
  const std::shared_ptr<ViewCameraPreset>& GetPreset() const { return main_; }
  // The plain-data form of the preset, sharing its data.
  ViewCameraPresetRuntime ToRuntime() const { return *main_->data; }
  const State& current() const { return current_; }
  std::optional<CameraController::State> defaultCamera() const;

  engine::Subject<const State*>& OnUpdateView() { return subUpdateView; }

 private:
  std::shared_ptr<ViewCameraPreset> main_;
  bool preBuilt_ = false;
  State current_;
  engine::Subject<const State*> subUpdateView;
};

}  // namespace avs
