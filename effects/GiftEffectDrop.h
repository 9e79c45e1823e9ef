#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "common/GiftMessage.h"
#include "effects/GiftObject.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/time/Routine.h"

namespace avs {

class AvatarEffectController;
class SubParticle;

// A gift that falls from the sky: it starts at `status.start` (within `status.noise`) with
// `status.velocity` and falls under the physics of its template. Phases: 0 falling; 1 it hit an
// avatar's head (that avatar alone is told, and the hit particles play between the two); 2 it
// landed on a collision collector after the hit (after `status.delay` seconds the avatar is told
// and the drop is released). A drop that lands before touching an avatar is released at once; one
// that has not landed after the giftMissSeconds setting is released then. At each phase with a
// message in `status.msgs` the avatars concerned are notified; avatars gone since are skipped.
class GiftEffectDrop : public GiftObject {
  ENGINE_COMPONENT(GiftEffectDrop)
 public:
  struct Status {
    ENGINE_RECORD(Status)
    engine::Ref<engine::GameObject> obj;         // the visual object
    std::vector<engine::Ref<SubParticle>> hits;  // played on impact
    std::vector<Message> msgs;                   // index = phase
    float delay = 1;                             // seconds from landing to release
    glm::vec3 start{0, 2, 0};                    // local start position
    glm::vec3 velocity{0};
    float noise = 0;  // radius of the random start offset
  };
  struct State {
    int phase = 0;
    engine::Ref<engine::Rigidbody> rigid;
  };

  Status status;
  const State& current() const { return current_; }

  const Message* msg() const override;
  void Build(const std::string& name, int index) override;
  void Activate(bool active) override;
  void Parse(std::string_view command) override;

 private:
  void OnContact(const engine::Collision& collision);
  void Notify(AvatarEffectController& controller);

  State current_;
  engine::Ref<AvatarEffectController> hit_;
  engine::RoutineHandle timer_;
};

}  // namespace avs
