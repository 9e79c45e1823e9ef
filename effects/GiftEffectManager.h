#pragma once
#include <string_view>
#include <vector>

#include "effects/GiftEffectPool.h"
#include "effects/GiftObject.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/rx/Subject.h"

namespace avs {

// The gift content (the root of the gift asset's template) and, in its live copy, the pools of
// gift objects. Gift objects are made under this object; the templates themselves stay off.
class GiftEffectManager : public engine::Behaviour {
  ENGINE_COMPONENT(GiftEffectManager)
 public:
  engine::Ref<engine::GameObject> fence;           // the template's fence, off while gifting
  std::vector<engine::Ref<GiftObject>> templates;  // one pool each, in this order

  // One pool per template; the fence and the templates switched off.
  void Build();
  // A gift command: "preset[,field...]". The first pool of that preset gives an object, which is
  // published on OnSpawn, then parsed and activated. An unknown preset, or a pool at its cap (the
  // maxGiftsPerPreset setting; logged at most once a second), spawns nothing. False when nothing
  // was spawned.
  bool Parse(std::string_view command);
  void SetFence(bool active);

  const std::vector<GiftEffectPool>& pools() const { return pools_; }
  engine::Subject<engine::Ref<GiftObject>>& OnSpawn() { return subSpawn; }

 private:
  std::vector<GiftEffectPool> pools_;
  engine::Subject<engine::Ref<GiftObject>> subSpawn;
  double lastRefusalLog_ = -1e9;
  int refusedSinceLog_ = 0;
};

}  // namespace avs
