#pragma once
#include "effects/SingaroEffectManager.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// The karaoke asset (root of its template): the tempo scale, the karaoke sway switch and the stage
// effects.
class SingaroAsset : public engine::Behaviour {
  ENGINE_COMPONENT(SingaroAsset)
 public:
  float bpmPerSpeed = 120;      // the tempo that plays motions at normal speed
  bool useMimicTracker = true;  // karaoke switches the idle motion to the karaoke sway
  engine::Ref<SingaroEffectManager> effect;
};

}  // namespace avs
