#pragma once
#include "common/AvatarStatus.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// An avatar's settings as the host sends them to ReInitAvatar (JSON) and as saved-VRM records carry
// them. The view preset joins it with the camera's view coordinator.
struct AvatarPrefabStatus {
  ENGINE_RECORD(AvatarPrefabStatus)
  AvatarStatus status;
};

}  // namespace avs
