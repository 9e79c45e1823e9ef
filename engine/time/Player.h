#pragma once
#include "engine/core/Scene.h"
#include "engine/rx/Subject.h"

namespace engine {

// Drives one live scene. Step(dt) runs a frame in this fixed order:
//   clocks advance -> frame-start hooks (network polling) -> Start of new components ->
//   physics step -> updates -> routines waiting for this frame -> animators -> late updates ->
//   render -> end-of-frame routines -> deferred destroys.
// Host calls arrive between frames, on the same thread.
class Player {
 public:
  Player() = default;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  Scene& scene() { return scene_; }
  void Step(float dt);
  // Hooks run at the start of every frame, before anything else.
  Subject<Unit>& onFrameStart() { return frameStart_; }

 private:
  Scene scene_{true};
  Subject<Unit> frameStart_;
};

}  // namespace engine
