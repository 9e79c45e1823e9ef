/*
 * A change replaces one field of the stored state and hands the whole state to Publish, which
 * picks the controller and then notifies subscribers. Until LazyBuild brings the assets, states go
 * out without a controller; LazyBuild then sends the stored state again.
 */
#include "motion/AvatarPlayController.h"

#include <utility>

#include "engine/core/ReleaseLater.h"

namespace avs {

const engine::TypeInfo& AvatarPlayController::StaticType() {
  static const engine::TypeInfo t =
      engine::TypeBuilder<AvatarPlayController>("AvatarPlayController").Base<engine::Behaviour>().Build();
  return t;
}

AvatarPlayController::~AvatarPlayController() { engine::ReleaseLater(std::move(variant)); }

void AvatarPlayController::Build() {
  current_ = State{};
  SetStatus(Status{});
}

// The state is stored, then its controller selected, before anyone else hears of it.
void AvatarPlayController::Publish(const State& state) {
  current_ = state;
  if (variant)
    for (const auto& v : variant->variants)
      if (v.gender == state.gender && v.play == state.play) {
        // The first row matching gender and play ends the search; if it has no controller, nothing
        // is published and subscribers keep the previous one.
        if (v.controller) subControllerUpdate.Publish(v.controller.get());
        break;
      }
  subStateUpdate.Publish(state);
}

// A fixed gender is published at once. Lifting it publishes nothing: the gender stays until the
// next UpdateGender.
void AvatarPlayController::SetStatus(const Status& s) {
  status = s;
  if (status.fixedGender) Publish({status.gender, current_.emotion, current_.play});
}

void AvatarPlayController::UpdateEmotion(EmotionType emotion, EmotionSubType sub) {
  if (sub == EmotionSubType::Motion || sub == EmotionSubType::All) Publish({current_.gender, emotion, current_.play});
}

void AvatarPlayController::UpdateGender(Gender gender) {
  if (!status.fixedGender) Publish({gender, current_.emotion, current_.play});
}

void AvatarPlayController::LazyBuild(std::shared_ptr<const AvatarPlayVariant> v) {
  engine::ReleaseLater(std::exchange(variant, std::move(v)));
  Publish(current_);
}

}  // namespace avs
