#pragma once
#include "avatar/Avatar.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// An avatar's settings as the host sends them to ReInitAvatar (JSON) and as saved-VRM records carry
// them. The view preset joins it with the camera's view coordinator.
struct AvatarPrefabStatus {
  ENGINE_RECORD(AvatarPrefabStatus)
  Avatar::Status status;
};

}  // namespace avs
