#pragma once
#include <memory>

#include "common/AvatarStatus.h"
#include "common/EmotionType.h"
#include "common/Gender.h"
#include "common/Play.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "engine/rx/Subject.h"
#include "motion/AvatarPlayVariant.h"

namespace avs {

// The avatar's play state (gender, motion emotion, play mode): every change is published on
// OnStateUpdate, and, once the play assets are there, the base controller for the state's gender and
// play on OnControllerUpdate. A fixed gender ignores the host's gender.
class AvatarPlayController : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarPlayController)
 public:
  struct State {
    Gender gender = Gender::Male;
    EmotionType emotion = EmotionType::Normal;
    Play play = Play::Stand;
  };
  using Status = AvatarStatus::PlayStatus;

  // A variant this controller held last (a replaced avatar's, once its common asset is gone) is
  // freed on a worker: its controllers, clips and their documents take about 1 ms to free.
  ~AvatarPlayController() override;

  std::shared_ptr<const AvatarPlayVariant> variant;
  Status status;

  void Build();
  void SetStatus(const Status& status);
  void SetPlay(Play play) { Publish({current_.gender, current_.emotion, play}); }
  // Only the Motion and All parts of an emotion command reach the play state.
  void UpdateEmotion(EmotionType emotion, EmotionSubType sub);
  void UpdateGender(Gender gender);
  // The play assets arrived: the state is published again so that its controller is selected.
  void LazyBuild(std::shared_ptr<const AvatarPlayVariant> variant);
  const State& Current() const { return current_; }

  engine::Subject<State>& OnStateUpdate() { return subStateUpdate; }
  engine::Subject<const engine::AnimatorController*>& OnControllerUpdate() { return subControllerUpdate; }

 private:
  void Publish(const State& state);
  State current_;
  engine::Subject<State> subStateUpdate;
  engine::Subject<const engine::AnimatorController*> subControllerUpdate;
};

}  // namespace avs
