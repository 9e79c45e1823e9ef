#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "parts/accessories/AccessoryPointType.h"

namespace avs {

// An attach point of the avatar, with the anchors accessories are built on.
class AccessoryPoint : public engine::Behaviour {
  ENGINE_COMPONENT(AccessoryPoint)
 public:
  AccessoryPointType type = AccessoryPointType::EyeFront;
  std::vector<engine::Ref<engine::Transform>> anchors;

  // Anchor `index`; the first anchor for an index outside the list; null without anchors.
  engine::Transform* GetAnchor(int index) const;
  // True when `pointName` is this point's type in lower case.
  bool Match(std::string_view pointName) const;
  // For VRM avatars: a Pet point on a new object "accessory_root" below `root`, with one anchor
  // "anchor_0" facing backwards. Other types make nothing (null).
  static AccessoryPoint* Create(AccessoryPointType type, engine::Transform& root);
};

}  // namespace avs
