#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "parts/accessories/Accessory.h"

namespace avs {

// An accessory with one variant per animator avatar (body type): it shows the variant the avatar's
// state selects. The variants hang directly on the anchor, beside the selector.
class AccessoryAvatarSelector : public Accessory {
  ENGINE_COMPONENT(AccessoryAvatarSelector)
 public:
  AccessoryType accessoryType = AccessoryType::None;
  std::vector<engine::Ref<Accessory>> accessories;
  int index = 0;
  bool active = false;

  AccessoryType type() const override { return accessoryType; }
  void ParseOptions(const std::vector<std::string>& options) override;
  void Build(engine::Transform* parent) override;
  void Apply(AccessoryCache& cache) override;
  // Shows variant `index` alone (none when the selector has no variants).
  void SetActive(bool active) override;
  void OnDiscard(IAccessory* next) override;
};

}  // namespace avs
