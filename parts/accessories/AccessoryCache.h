#pragma once
#include "engine/core/Ref.h"
#include "parts/hair/HairCache.h"

namespace avs {

// What accessories read when they follow a part update: the avatar's animator-avatar index (seen
// through the avatar's state record once a hair part has arrived; absent before) and the present
// hair's ornament points. The index is held by a handle that lives as long as the avatar.
struct AccessoryCache {
  engine::Ref<const int> avatar;
  HairCache hair;
  // The index a selector shows: 0 before any hair part (or once the avatar is gone).
  int avatarIndex() const {
    const int* a = avatar.get();
    return a ? *a : 0;
  }
};

}  // namespace avs
