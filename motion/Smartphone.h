#pragma once
#include <vector>

#include "motion/HandProp.h"

namespace avs {

// The phone prop of the game play modes, held upright or sideways in the left hand.
class Smartphone : public HandProp {
  ENGINE_COMPONENT(Smartphone)
 public:
  float handScaleOfPlimoForLandScape = 1;
  float handScaleOfPlimoForPortrait = 1;
  std::vector<Trans> anchor0ForPlimo;  // by body type
  Trans anchor0ForVrm;
  Trans anchor1ForLandScape, anchor1ForPortrait;
  Trans anchor2ForLandScape, anchor2ForPortrait;
  Trans pointForLandScape, pointForPortrait;

  void SetOrientation(bool isPortrait);

 protected:
  Placement PlacementFor(const State& state) const override;
};

}  // namespace avs
