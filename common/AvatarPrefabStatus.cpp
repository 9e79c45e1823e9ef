/*
 * Describes the two halves of a prefab status, the avatar settings and the camera view preset, as
 * named fields for the type system.
 */
#include "common/AvatarPrefabStatus.h"

namespace avs {

const engine::TypeInfo& AvatarPrefabStatus::StaticType() {
  static const engine::TypeInfo t =
      engine::TypeBuilder<AvatarPrefabStatus>("AvatarPrefabStatus").Field("status", &AvatarPrefabStatus::status)
                                                  .Field("view", &AvatarPrefabStatus::view)
                                                  .Build();
  return t;
}

}  // namespace avs
