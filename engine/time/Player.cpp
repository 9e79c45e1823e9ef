/*
 * Runs a frame as one straight sequence of calls; the clocks move first because the routine passes
 * compare their waits with the new time and frame count.
 */
#include "engine/time/Player.h"

namespace engine {

void Player::Step(float dt) {
  static const Unit unit;
  scene_.time().Advance(dt);
  frameStart_.Publish(unit);
  scene_.StartPending();
  scene_.onFixedUpdate().Publish(unit);
  scene_.onUpdate().Publish(unit);
  scene_.routines().ResumeFrame();
  scene_.onAnimatorUpdate().Publish(unit);
  scene_.onLateUpdate().Publish(unit);
  scene_.onPreRender().Publish(unit);
  scene_.onRender().Publish(unit);
  scene_.routines().ResumeEndOfFrame();
  scene_.FlushDestroys();
}

}  // namespace engine
