#pragma once
#include "engine/time/Time.h"

namespace avs {

// Frame-rate meter: measures at most twice a second, on the real (unscaled) clock.
class QualityController {
 public:
  explicit QualityController(const engine::Time& time) : time_(time) {}
  void Step();
  float Current() const { return current; }

 private:
  const engine::Time& time_;
  int frameCount = 0;
  double prevTime = 0;
  float current = 0;
};

}  // namespace avs
