/*
 * Runs the blink as a small state machine that moves on once per Step, with `elapsed_` as the time
 * spent in the present phase. With `period` 0.075 and steps of 0.02 the closing frames publish 0,
 * 0.27, 0.53, 0.8 and then 1.
 */
#include "motion/AvatarAutoBlink.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"

namespace avs {

void AvatarAutoBlink::StartBlink() {
  if (phase_ != Phase::Off) return;
  phase_ = Phase::Closing;
  elapsed_ = 0;
}

void AvatarAutoBlink::Step(float dt) {
  if (!isActiveAndEnabled()) {
    StopBlink();
    return;
  }
  if (phase_ == Phase::Off) StartBlink();
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  // An unusable period becomes 0, which skips both ramps and so avoids dividing by zero.
  const float p = period > 0 && std::isfinite(period) ? period : 0;
  switch (phase_) {
    case Phase::Closing:
      if (elapsed_ < p) {
        Publish(std::clamp(elapsed_ / p, 0.0f, 1.0f));
        break;
      }
      Publish(1);
      phase_ = Phase::Closed;
      break;
    case Phase::Closed:
      elapsed_ = 0;
      phase_ = Phase::Opening;
      [[fallthrough]];
    case Phase::Opening:
      if (elapsed_ < p) {
        Publish(std::clamp(1 - elapsed_ / p, 0.0f, 1.0f));
        break;
      }
      Publish(0);
      phase_ = Phase::Waiting;
      elapsed_ = 0;
      // The defaults give a wait of 1.5 to 3.75 seconds; a `randomness` below 1 counts as 1, which
      // keeps the range in order.
      wait_ = interval * scene().random().Range(1.0f, std::max(1.0f, randomness));
      return;
    case Phase::Waiting:
      if (elapsed_ >= wait_) {
        phase_ = Phase::Closing;
        elapsed_ = 0;
        Step(0);  // the next blink's first value, this frame
        elapsed_ += dt;
        return;
      }
      break;
    case Phase::Off:
      return;
  }
  elapsed_ += dt;
}

}  // namespace avs
