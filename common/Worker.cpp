/*
 * Drains the queue through a second vector, so an action may call Add without invalidating the
 * loop that runs it.
 */
#include "common/Worker.h"

namespace avs {

void Worker::Step() {
  if (actions.empty()) return;
  running.swap(actions);
  for (auto& action : running) action();
  running.clear();
}

}  // namespace avs
