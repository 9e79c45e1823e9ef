/*
 * Describes the camera preset and its two nested records to the type system, field by field. The
 * outer record lists a vector of Status and one DefaultScaler, so a walk from its type info leads
 * on to theirs. Each description is a function-local static, built on the first call and shared by
 * later ones.
 */
#include "common/ViewCameraPresetRuntime.h"

namespace avs {

using engine::TypeBuilder;

// The quoted names are the keys of the JSON form shown in the header, so changing one breaks
// presets already saved under the old key, even though the member itself may be renamed freely.
const engine::TypeInfo& ViewCameraPresetRuntime::Status::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<Status>("ViewCameraPreset.Status")
                                        .Field("view", &Status::view)
                                        .Field("position", &Status::position)
                                        .Field("angles", &Status::angles)
                                        .Field("isOrth", &Status::isOrth)
                                        .Field("size", &Status::size)
                                        .Field("fov", &Status::fov)
                                        .Build();
  return t;
}

const engine::TypeInfo& ViewCameraPresetRuntime::DefaultScaler::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<DefaultScaler>("ViewCameraPreset.DefaultScaler")
                                        .Field("minScale", &DefaultScaler::minScale)
                                        .Field("maxScale", &DefaultScaler::maxScale)
                                        .Field("minHeight", &DefaultScaler::minHeight)
                                        .Field("lerpRate", &DefaultScaler::lerpRate)
                                        .Field("useAutoRate", &DefaultScaler::useAutoRate)
                                        .Field("footOffset", &DefaultScaler::footOffset)
                                        .Build();
  return t;
}

// A member added to the struct stays out of the described record until it also gets a Field line
// here.
const engine::TypeInfo& ViewCameraPresetRuntime::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<ViewCameraPresetRuntime>("ViewCameraPresetRuntime")
                                        .Field("statuses", &ViewCameraPresetRuntime::statuses)
                                        .Field("scaler", &ViewCameraPresetRuntime::scaler)
                                        .Build();
  return t;
}

}  // namespace avs
