#pragma once
#include "parts/HairCache.h"

namespace avs {

// What accessories read when they follow a part update: the avatar's animator-avatar index (seen
// through the avatar's state record once a hair part has arrived; null before) and the present
// hair's ornament points.
struct AccessoryCache {
  const int* avatar = nullptr;
  HairCache hair;
  // The index a selector shows: 0 before any hair part.
  int avatarIndex() const { return avatar ? *avatar : 0; }
};

}  // namespace avs
