#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"

namespace engine {
class Transform;
}

namespace avs {

// A particle effect that a gift plays where something happened (a drop's impact): its object and
// the particle systems under it.
class SubParticle : public engine::Behaviour {
  ENGINE_COMPONENT(SubParticle)
 public:
  // Moves the effect under `parent` to local `position`, its forward axis along `forward` (in the
  // parent's space), switches it on and restarts its particle systems from time 0.
  void Play(const glm::vec3& position, const glm::vec3& forward, engine::Transform* parent);
  // Clears its particles and puts it back under `parent` at the origin.
  void Stop(engine::Transform* parent);
};

}  // namespace avs
