#pragma once
#include "engine/core/Component.h"
#include "engine/rx/Subject.h"

namespace avs {

// The random blinker on every avatar's root. While enabled it blinks: it closes over `period`
// seconds, stays closed one frame, opens over `period`, then waits interval x r seconds (r uniform
// in [1, randomness], from the scene's seeded random source) and blinks again; the first blink
// starts at once. Every frame of a blink publishes (v, v) on OnUpdateBlink, v from 0 (open) to 1
// (closed). Disabling it stops the blink and forgets it. The avatar's update list steps it.
class AvatarAutoBlink : public engine::Behaviour {
 public:
  struct Blink {
    float left = 0, right = 0;
  };
  float randomness = 2.5f;
  float interval = 1.5f;
  float period = 0.075f;

  void StartBlink();
  void StopBlink() { phase_ = Phase::Off; }
  // One frame of `dt` seconds.
  void Step(float dt);
  engine::Subject<Blink>& OnUpdateBlink() { return subUpdateBlink; }

 private:
  enum class Phase { Off, Closing, Closed, Opening, Waiting };
  void Publish(float v) { subUpdateBlink.Publish({v, v}); }

  Phase phase_ = Phase::Off;
  float elapsed_ = 0;
  float wait_ = 0;
  engine::Subject<Blink> subUpdateBlink;
};

}  // namespace avs
