/*
 * Turns an avatar's stored view statuses into camera states. GetCameraState picks a status; the
 * default view goes on through Rescale, where CalcY and Lerp set the height and the dolly scale
 * sets the distance. OptimizeRuntime changes the stored data beforehand, so it affects only states
 * requested after it.
 */
#include "view/ViewCameraPreset.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Euler.h"

namespace avs {

namespace {

// tan(fov / 2) with the fov in degrees, as the presets were tuned with.
float HalfTan(float fov) { return std::tan(fov * 0.008726646f); }

}  // namespace

void ViewCameraPreset::Reset() {
  usePreset = true;
  // The data object is edited in place rather than replaced, so everyone sharing it sees the
  // defaults.
  data->statuses.clear();
  const struct {
    CameraController::View view;
    float z, size;
  } defaults[] = {{CameraController::View::Default, -3.46f, 0.45f},
                  {CameraController::View::Wipe, -3.46f, 0.45f},
                  {CameraController::View::Round, -1.73f, 0.2f},
                  {CameraController::View::Singaro, -3.46f, 0.45f}};
  // Default is added first because entry 0 is both the fallback for a missing view and the one
  // OptimizeRuntime changes.
  for (const auto& d : defaults) {
    Status s;
    s.view = d.view;
    s.position = {0, 0, d.z};
    s.size = d.size;
    s.fov = 15;
    data->statuses.push_back(s);
  }
  data->scaler = DefaultScaler{};
  data->scaler.useAutoRate = true;
}

std::shared_ptr<ViewCameraPreset> ViewCameraPreset::Defaults() {
  auto preset = std::make_shared<ViewCameraPreset>();
  preset->Reset();
  return preset;
}

CameraController::State ViewCameraPreset::GetState(const Status& status) {
  CameraController::State s;
  s.position = status.position;
  s.rotation = engine::QuatFromEuler(status.angles);
  s.isOrth = status.isOrth;
  s.size = status.size;
  s.fov = status.fov;
  s.dutch = 0;
  return s;
}

std::optional<CameraController::State> ViewCameraPreset::GetCameraState(CameraController::View view, float scale,
                                                                        float height) const {
  if (!usePreset || data->statuses.empty()) return std::nullopt;
  const auto& statuses = data->statuses;
  auto it = std::find_if(statuses.begin(), statuses.end(), [view](const Status& s) { return s.view == view; });
  // A view without a status borrows entry 0, whichever view that entry belongs to.
  const Status& status = it != statuses.end() ? *it : statuses[0];
  if (view == CameraController::View::Default) return Rescale(status, scale, height);
  return GetState(status);
}

float ViewCameraPreset::CalcY(const DefaultScaler& c, float scale, float height) {
  // Linear from the face height at minScale down to minHeight at maxScale; a scaler without a
  // range keeps the face height.
  const float range = c.minScale - c.maxScale;
  // With minScale 0.5, maxScale 1, height 1.4 and minHeight 1.0 the slope is 0.4 / -0.5 = -0.8, so
  // scale 0.75 gives -0.6 + 1.8 = 1.2. Scales outside the range are extrapolated, not clamped.
  const float a = range != 0 ? (height - c.minHeight) / range : 0.0f;
  return a * scale + (height - c.minScale * a);
}

float ViewCameraPreset::Lerp(const DefaultScaler& c, float orgY, float y, float scale) {
  if (c.useAutoRate) return y;
  // At scale 1 the authored height is kept. With lerpRate 2, scale 0.75 gives t = 0.25 * 2 = 0.5,
  // halfway to the computed height; t stops at 1.
  const float t = std::clamp(std::abs(1 - scale) * c.lerpRate, 0.0f, 1.0f);
  return orgY + (y - orgY) * t;
}

CameraController::State ViewCameraPreset::Rescale(const Status& status, float scale, float height) const {
  CameraController::State s = GetState(status);
  const DefaultScaler& c = data->scaler;
  s.position.y = Lerp(c, status.position.y, CalcY(c, scale, height), scale);
  // Distance scales directly: z -3.46 at scale 0.5 becomes -1.73. x, rotation and lens stay as
  // authored.
  s.position.z = status.position.z * scale;
  return s;
}

float ViewCameraPreset::OptimizedBaseDistance(float fov, float neckToFaceOffset) {
  // At this distance half the visible height equals four neck-to-face offsets. For fov 90 and
  // offset 0.1 that is about 0.4.
  return 4 * neckToFaceOffset / HalfTan(fov);
}

float ViewCameraPreset::OptimizedMinHeight(float fov, float scaledDistance, float footOffset) {
  // For a level perspective camera, this height puts the lower edge of the picture at
  // `footOffset`.
  return HalfTan(fov) * scaledDistance + footOffset;
}

void ViewCameraPreset::OptimizeRuntime(float neckToFaceOffset) {
  if (!optimizeRuntime || data->statuses.empty()) return;
  Status& first = data->statuses[0];
  // Written as a negated comparison so that a NaN field of view is rejected along with zero and
  // negatives.
  if (!(first.fov > 0) || !std::isfinite(neckToFaceOffset)) return;
  const float d = OptimizedBaseDistance(first.fov, neckToFaceOffset);
  // With fov 90, offset 0.1, maxScale 2 and footOffset 0.05, d is 0.4 and minHeight becomes 0.8 +
  // 0.05 = 0.85. None of the inputs is changed here, so repeating the call gives the same result.
  data->scaler.minHeight = OptimizedMinHeight(first.fov, d * data->scaler.maxScale, data->scaler.footOffset);
  first.position = {0, 0, -d};
}

}  // namespace avs
