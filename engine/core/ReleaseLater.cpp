/*
 * Moves the reference into a task on a single-threaded pool, which then drops it.
 */
#include "engine/core/ReleaseLater.h"

#include <utility>

#include "engine/core/TaskPool.h"

namespace engine {

void ReleaseLater(std::shared_ptr<const void> held) {
  if (!held) return;
  static TaskPool releases(1);
  releases.Submit([held = std::move(held)]() mutable { held.reset(); });
}

}  // namespace engine
