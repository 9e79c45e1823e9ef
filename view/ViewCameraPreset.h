#pragma once
#include <memory>
#include <optional>

#include "common/ViewCameraPresetRuntime.h"
#include "view/CameraController.h"

namespace avs {

// An avatar's camera preset: a camera status per view and the dolly scaling of the default view,
// scaled with the avatar's face height so that small and tall avatars are framed alike. The data
// is shared with its plain-data twin (ToRuntime/CreateInstance): changes through one are seen by
// the other.
class ViewCameraPreset {
 public:
  using Status = ViewCameraPresetRuntime::Status;
  using DefaultScaler = ViewCameraPresetRuntime::DefaultScaler;

  bool usePreset = true;
  bool optimizeRuntime = false;
  std::shared_ptr<ViewCameraPresetRuntime> data = std::make_shared<ViewCameraPresetRuntime>();

  // The built-in defaults (usePreset true; optimizeRuntime keeps its value).
  void Reset();
  static std::shared_ptr<ViewCameraPreset> Defaults();

  // The camera state of `view` (its status, else entry 0); the default view is rescaled by the
  // dolly `scale` and the face `height`. None when the preset is not used or has no statuses.
  std::optional<CameraController::State> GetCameraState(CameraController::View view, float scale, float height) const;
  CameraController::State Rescale(const Status& status, float scale, float height) const;
  // Recomputes the default view's distance and the scaler's lowest height from the avatar's neck
  // to face offset (only with optimizeRuntime, statuses and a field of view above 0).
  void OptimizeRuntime(float neckToFaceOffset);
  static float OptimizedBaseDistance(float fov, float neckToFaceOffset);
  static float OptimizedMinHeight(float fov, float scaledDistance, float footOffset);

  static CameraController::State GetState(const Status& status);
  static float CalcY(const DefaultScaler& scaler, float scale, float height);
  static float Lerp(const DefaultScaler& scaler, float orgY, float y, float scale);
};

}  // namespace avs
