/*
 * Registers the booth's preset data with the engine's type system and answers questions about it
 * for a group picture. A request finds its preset by name, the preset and the pushed descriptions
 * give the number of places, and that count limits which avatar slots become framing targets. The
 * controller itself changes only the on/off state and the remembered camera mode; the rest are
 * lookups and conversions.
 */
#include "capture/PhotoBoothController.h"

#include <algorithm>

#include "avatar/Avatar.h"
#include "avatar/AvatarManager.h"
#include "engine/math/Euler.h"
#include "motion/AvatarFacePoint.h"

namespace avs {

using engine::TypeBuilder;

// The description is a function-local static, built on the first call and shared afterwards, as in
// the other StaticType functions here. Each string is the name its field is registered under, so
// renaming a member need not change it.
const engine::TypeInfo& PhotoBoothPreset::Camera::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<Camera>("PhotoBoothPreset.Camera")
                                        .Field("position", &Camera::position)
                                        .Field("angles", &Camera::angles)
                                        .Field("fov", &Camera::fov)
                                        .Field("dutch", &Camera::dutch)
                                        .Build();
  return t;
}

const engine::TypeInfo& PhotoBoothPreset::ShotTarget::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<ShotTarget>("PhotoBoothPreset.ShotTarget")
                                        .Field("radius", &ShotTarget::radius)
                                        .Field("weight", &ShotTarget::weight)
                                        .Build();
  return t;
}

const engine::TypeInfo& PhotoBoothPreset::Avatar::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<Avatar>("PhotoBoothPreset.Avatar")
                                        .Field("point", &Avatar::point)
                                        .Field("position", &Avatar::position)
                                        .Field("angles", &Avatar::angles)
                                        .Field("scale", &Avatar::scale)
                                        .Field("trigger", &Avatar::trigger)
                                        .Field("face", &Avatar::face)
                                        .Field("body", &Avatar::body)
                                        .Build();
  return t;
}

const engine::TypeInfo& PhotoBoothPreset::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<PhotoBoothPreset>("PhotoBoothPreset")
                                        .Field("presetName", &PhotoBoothPreset::presetName)
                                        .Field("usePushedCount", &PhotoBoothPreset::usePushedCount)
                                        .Field("camera", &PhotoBoothPreset::camera)
                                        .Field("avatars", &PhotoBoothPreset::avatars)
                                        .Build();
  return t;
}

const engine::TypeInfo& PhotoBoothVariant::BoneDynamics::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<BoneDynamics>("PhotoBoothVariant.BoneDynamics")
                                        .Field("iter", &BoneDynamics::iter)
                                        .Field("time", &BoneDynamics::time)
                                        .Build();
  return t;
}

const engine::TypeInfo& PhotoBoothVariant::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<PhotoBoothVariant>("PhotoBoothVariant")
                                        .Field("dynamics", &PhotoBoothVariant::dynamics)
                                        .Field("presets", &PhotoBoothVariant::presets)
                                        .Build();
  return t;
}

// Returns a reference into this Command, or to a static empty string, so no copy is made; a caller
// must not keep it longer than the Command. With two descriptions pushed, index 1 gives the second
// and index 2 falls back to the first.
const std::string& PhotoBoothController::Command::GetAvatar(size_t index) const {
  static const std::string none;
  if (avatars.empty()) return none;
  return index < avatars.size() ? avatars[index] : avatars[0];
}

void PhotoBoothController::Start(bool active, CameraController::Mode current,
                                 const std::function<void(CameraController::Mode)>& switchMode) {
  if (active == active_) return;
  active_ = active;
  // The mode to return to must be read before prev_ is overwritten below. Switching on from
  // Default goes to PhotoBooth and stores Default; switching off then picks that Default and
  // stores the current mode. An empty switchMode still changes this state, only without moving the
  // camera.
  const CameraController::Mode next = active ? CameraController::Mode::PhotoBooth : prev_;
  prev_ = current;
  if (switchMode) switchMode(next);
}

// The pointer leads into the variant's own list, so it must not be used after Init has replaced
// the last reference to that content. If two presets share a name, the first wins.
const PhotoBoothPreset* PhotoBoothController::GetPreset(const Command& request) const {
  if (!variant_) return nullptr;
  for (const PhotoBoothPreset& p : variant_->presets)
    if (p.presetName == request.presetName) return &p;
  return nullptr;
}

int PhotoBoothController::GetCount(const PhotoBoothPreset& preset, const Command& request) const {
  const int places = static_cast<int>(preset.avatars.size());
  // Nothing pushed: nothing to load, whatever the preset says.
  if (request.avatars.empty()) return 0;
  // With four places and two pushed descriptions this gives 2 when usePushedCount is set, else 4,
  // where GetAvatar answers the first description for places 2 and 3. Five pushed still give at
  // most 4.
  return preset.usePushedCount ? std::min(places, static_cast<int>(request.avatars.size())) : places;
}

std::vector<PhotoBoothGroupTarget> PhotoBoothController::GetTargets(const PhotoBoothPreset& preset,
                                                                    const AvatarManager& avatars, int count) {
  std::vector<PhotoBoothGroupTarget> targets;
  // The index pairs avatar slot i with preset place i, and the second bound keeps a count larger
  // than the preset from reading past its places. Skipped places leave no gap, so a target's
  // position in the result is not its place number.
  for (int i = 0; i < count && i < static_cast<int>(preset.avatars.size()); ++i) {
    const AvatarManager::Slot* slot = avatars[i];
    const Avatar* avatar = slot && slot->exist() ? slot->avatar() : nullptr;
    const AvatarFacePoint* face = avatar ? avatar->facePoint() : nullptr;
    if (!face) continue;  // a failed place: nothing to frame
    const PhotoBoothPreset::Avatar& place = preset.avatars[static_cast<size_t>(i)];
    // Face and body are tested separately, so an avatar lacking one still contributes the other,
    // each with its own weight and radius from the preset.
    if (face->target) targets.push_back({face->target, place.face.weight, place.face.radius});
    if (engine::Transform* body = face->body()) targets.push_back({body, place.body.weight, place.body.radius});
  }
  return targets;
}

CameraController::State PhotoBoothController::CameraState(const PhotoBoothPreset::Camera& camera) {
  CameraController::State s;
  s.position = camera.position;
  // The preset stores its rotation as Euler angles, while the camera state takes a quaternion.
  s.rotation = engine::QuatFromEuler(camera.angles);
  s.isOrth = false;
  // The preset has no size field, so a constant fills it; the view is perspective and its zoom
  // comes from fov.
  s.size = 10;
  s.fov = camera.fov;
  s.dutch = camera.dutch;
  return s;
}

}  // namespace avs
