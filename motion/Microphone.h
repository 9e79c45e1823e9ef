#pragma once
#include <vector>

#include "motion/HandProp.h"

namespace avs {

// The microphone prop of karaoke, held in the right hand.
class Microphone : public HandProp {
  ENGINE_COMPONENT(Microphone)
 public:
  float handScaleOfPlimo = 1;
  std::vector<Trans> anchor0ForPlimo;  // by body type
  Trans anchor0ForVrm;
  Trans anchor1, anchor2, point;

 protected:
  Placement PlacementFor(const State& state) const override;
};

}  // namespace avs
