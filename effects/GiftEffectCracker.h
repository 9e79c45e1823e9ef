#pragma once
#include <memory>
#include <vector>

#include "effects/GiftObject.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Material.h"
#include "engine/time/Routine.h"

namespace avs {

class AvatarEffectController;

// A burst of party crackers over the scene with a screen effect. Phases: 0 bursting for
// `status.period` seconds (the avatars are told; the scene shows `status.postEffect`), 1 stopping
// (the avatars told at phase 0 are told again; the screen effect is cleared), 2 faded after
// `status.delay` seconds, when the avatars present then are told and the cracker is released.
// Avatars gone since they were found are skipped.
class GiftEffectCracker : public GiftObject {
  ENGINE_COMPONENT(GiftEffectCracker)
 public:
  struct Status {
    ENGINE_RECORD(Status)
    engine::Ref<engine::GameObject> obj;  // the visual object with the particle systems
    std::vector<Message> msgs;            // index = phase
    float period = 2;                     // seconds of bursting
    float delay = 1;                      // seconds of fading
    std::shared_ptr<engine::Material> postEffect;
  };
  struct Cracker {
    engine::Ref<engine::ParticleSystem> particle;
    float emitter = 1;  // its emission rate multiplier as found at activation
  };
  struct State {
    int phase = 0;
    std::vector<Cracker> crackers;
  };

  Status status;
  const State& current() const { return current_; }

  const Message* msg() const override;
  void Activate(bool active) override;
  void Parse(std::string_view command) override;

 private:
  void NotifyAll(const std::vector<engine::Ref<AvatarEffectController>>& controllers);
  static std::vector<engine::Ref<AvatarEffectController>> Controllers(engine::Scene& scene);
  engine::Routine Burst();
  engine::Routine Fade();

  State current_;
  std::vector<engine::Ref<AvatarEffectController>> notified_;
  engine::RoutineHandle timer_;
  bool fading_ = false;
};

}  // namespace avs
