/*
 * Places a reusable particle effect and runs it. Play attaches it, turns it, switches it on and
 * restarts its systems; Stop halts them and takes it back to its parent's origin without switching
 * the object off.
 */
#include "effects/SubParticle.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"

namespace avs {

const engine::TypeInfo& SubParticle::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<SubParticle>("SubParticle").Base<engine::Behaviour>().Build();
  return t;
}

void SubParticle::Play(const glm::vec3& position, const glm::vec3& forward, engine::Transform* parent) {
  engine::Transform& t = transform();
  t.SetParent(parent, false);
  t.setLocalPosition(position);
  const float length = glm::length(forward);
  // A zero, tiny or non-finite direction keeps the rotation the effect has, since it cannot be
  // normalized.
  if (length > 1e-6f && std::isfinite(length)) {
    const glm::vec3 f = forward / length;
    // Within about 8 degrees of vertical the usual up axis is almost parallel to `f` and gives no
    // stable rotation, so z serves as up.
    const glm::vec3 up = std::abs(f.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    t.setLocalRotation(glm::quatLookAtLH(f, up));
  }
  gameObject().SetActive(true);
  for (engine::ParticleSystem* p : gameObject().GetComponentsInChildren<engine::ParticleSystem>(true)) p->Restart();
}

void SubParticle::Stop(engine::Transform* parent) {
  for (engine::ParticleSystem* p : gameObject().GetComponentsInChildren<engine::ParticleSystem>(true)) p->Stop(true);
  engine::Transform& t = transform();
  t.SetParent(parent, false);
  t.setLocalPosition(glm::vec3(0));
  t.setLocalRotation(glm::quat(1, 0, 0, 0));
}

}  // namespace avs
