/*
 * Ends an object's subscriptions, then makes every weak handle test destroyed.
 */
#include "engine/core/Object.h"

namespace engine {

Object::~Object() {
  owned_.clear();
  liveness_->object = nullptr;
}

}  // namespace engine
