/*
 * Parses motion texts, lets the proxy replace them and hands the result to ApplyTrigger, which
 * decides from `current` whether the animator has to start anything. `current` is also what
 * MotionExit and SetEmotion consult, so StopTrigger has to run when a motion ends, or later
 * requests are judged against a motion that is over. Clip events come back through the receiver
 * set in Build and are published as expression commands.
 */
#include "motion/AvatarMotionController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "motion/AnimationCommandParser.h"

namespace avs {

using ParameterType = engine::AnimatorController::ParameterType;

const engine::TypeInfo& AvatarMotionController::StaticType() {
  static const engine::TypeInfo t =
      engine::TypeBuilder<AvatarMotionController>("AvatarMotionController").Base<engine::Behaviour>().Build();
  return t;
}

void AvatarMotionController::Build(std::shared_ptr<const MotionTriggerProxy> proxy) {
  animator = gameObject().GetComponent<engine::Animator>();
  triggerProxy = std::move(proxy);
  current = Current{};
  if (engine::Animator* a = animator.get()) {
    // The receiver captures a Ref instead of `this`, and an event that finds it empty is ignored.
    engine::Ref<AvatarMotionController> self(this);
    a->SetEventReceiver([self](const engine::AnimationEvent& e) {
      AvatarMotionController* c = self.get();
      if (!c) return;
      if (e.functionName == "MotionEvent") return c->MotionEvent(e.stringParameter);
      // Each unknown name is logged once, and after 32 names new ones are neither stored nor
      // logged, which bounds the set and the log.
      if (c->warnedEvents_.size() < 32 && c->warnedEvents_.insert(e.functionName).second)
        engine::Debug::LogWarning("AvatarMotionController: clip event " + engine::LogText::Quoted(e.functionName) +
                                  " is not MotionEvent; ignoring it");
    });
  }
}

void AvatarMotionController::InvokeTrigger(std::string_view text) {
  const Trigger parsed = Trigger::Parse(text);
  ApplyTrigger(triggerProxy ? triggerProxy->MustReplace(parsed) : parsed);
}

void AvatarMotionController::ApplyTrigger(const Trigger& next) {
  engine::Animator* a = animator.get();
  // The parameter is set before the trigger, so that both are in place when the state machine next
  // advances; it is also set when the motion itself is not restarted.
  if (next.option.enableParameter && a) a->SetInteger(next.option.name, next.option.number);
  if (current.trigger.IsTriggerable(current.isPlaying, next)) {
    // Listeners get the stop command first, which ends the former motion's expression before the
    // new motion can send its own.
    subExtraUpdate.Publish(AnimationCommand::Stop());
    if (a) a->SetTrigger(next.origin);
    current.trigger = next;
    current.isPlaying = true;
  }
  // Announced even when the animator was not triggered, so listeners also hear repeated requests.
  subPlayTrigger.Publish(next);
}

// Resets the bookkeeping only; the animator is not told to leave its state.
void AvatarMotionController::StopTrigger() { current = Current{}; }

void AvatarMotionController::MotionExit(const Trigger& next) {
  if (current.trigger.IsExitable(next)) StopTrigger();
}

void AvatarMotionController::SetEmotion(EmotionType emotion) {
  engine::Animator* a = animator.get();
  if (!a || !triggerProxy) return;
  a->SetInteger(triggerProxy->emotion.name, int(emotion));
  // While a motion plays only the integer changes, so a new emotion does not interrupt it.
  if (!current.isPlaying) a->SetTrigger(triggerProxy->emotion.trigger());
}

void AvatarMotionController::SetBeat(float speed) {
  if (engine::Animator* a = animator.get(); a && triggerProxy && std::isfinite(speed)) a->SetFloat(triggerProxy->speed, speed);
}

void AvatarMotionController::MotionEvent(std::string_view command) {
  // A text that fails to parse is still published, as a command with `valid` false.
  subExtraUpdate.Publish(AnimationCommandParser::Parse(command));
}

}  // namespace avs
