#pragma once
#include "common/AvatarStatus.h"
#include "common/ViewCameraPresetRuntime.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// An avatar's settings as the host sends them to ReInitAvatar (JSON) and as saved-VRM records carry
// them: the status, and the view preset the camera frames the avatar with (no statuses: none).
struct AvatarPrefabStatus {
  ENGINE_RECORD(AvatarPrefabStatus)
  AvatarStatus status;
  ViewCameraPresetRuntime view;
};

}  // namespace avs
