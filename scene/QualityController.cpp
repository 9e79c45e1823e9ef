/*
 * Averages over windows of at least half a second: 30 frames in 0.5 s give 60.
 */
#include "scene/QualityController.h"

namespace avs {

void QualityController::Step() {
  ++frameCount;
  const double now = time_.realtimeSinceStartup();
  if (now - prevTime >= 0.5) {
    current = static_cast<float>(frameCount / (now - prevTime));
    frameCount = 0;
    prevTime = time_.realtimeSinceStartup();
  }
}

}  // namespace avs
