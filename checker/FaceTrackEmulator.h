#pragma once
#include <array>
#include <random>

#include "checker/InputEmulator.h"

namespace avs {

// Sends a wandering head pose as tracking targets ("pos:x,y,z;ang:x,y,z") from two Perlin sources;
// switching sends SetTrackerActive and SetGaze with the state. The tracker's clamps keep the head
// within its limits.
class FaceTrackEmulator final : public InputEmulator {
 public:
  explicit FaceTrackEmulator(uint32_t seed = std::random_device{}());

 protected:
  void OnSwitched(bool active) override;
  void Tick(double t) override;

 private:
  struct Source {
    std::array<float, 3> frequency, scale, offset;
  };
  Source position_, angle_;
};

}  // namespace avs
