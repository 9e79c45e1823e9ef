#pragma once
#include "engine/core/Scene.h"
#include <functional>
#include <vector>

#include "engine/rx/Subject.h"

namespace engine {

// Drives one live scene. Step(dt) runs a frame in this fixed order:
//   clocks advance -> frame-start hooks (network polling) -> Start of new components ->
//   physics step (PhysicsWorld: fixed steps, then collision-enter events) -> updates ->
//   routines waiting for this frame -> animators -> late updates ->
//   pre-render (camera rigs) -> render -> end-of-frame routines -> deferred destroys.
// An avatar's own steps inside the update and late-update stages are listed in avatar/Avatar.cpp.
// Host calls arrive between frames, on the same thread.
class Player {
 public:
  Player() = default;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  Scene& scene() { return scene_; }
  void Step(float dt);
  // Hooks run at the start of every frame, before anything else; kept for the player's life.
  void AddFrameStartHook(std::function<void()> hook) {
    hooks_.push_back(frameStart_.Subscribe([hook = std::move(hook)](const Unit&) { hook(); }));
  }

 private:
  Scene scene_{true};
  Subject<Unit> frameStart_;
  std::vector<Subscription> hooks_;
};

}  // namespace engine
