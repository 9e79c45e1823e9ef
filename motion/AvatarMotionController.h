#pragma once
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "common/AnimationCommand.h"
#include "common/EmotionType.h"
#include "common/FacialEvent.h"
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/rx/Subject.h"
#include "motion/MotionLog.h"
#include "motion/MotionTriggerProxy.h"
#include "motion/Trigger.h"

namespace avs {

// Turns motion texts into animator triggers and parameters, keeps the motion that plays so that a
// repeated request does not restart it, and carries what motions send back while they play: facial
// events, expression commands (clip events named "MotionEvent", the only function name a clip may
// call) and log entries. On the avatar root, next to the animator.
class AvatarMotionController : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarMotionController)
 public:
  struct Current {
    Trigger trigger = Trigger::Dummy();
    bool isPlaying = false;
  };

  engine::Ref<engine::Animator> animator;
  std::shared_ptr<const MotionTriggerProxy> triggerProxy;
  Current current;

  // Finds the animator on this object and routes its clip events here.
  void Build(std::shared_ptr<const MotionTriggerProxy> proxy);
  void InvokeTrigger(std::string_view text);
  // A gift effect's trigger text.
  void InvokeEffect(std::string_view trigger) { InvokeTrigger(trigger); }
  void ApplyTrigger(const Trigger& next);
  // Only announces the trigger (the booth's placeholder state already plays).
  void ApplyTriggerAdhoc(const Trigger& trigger) { subPlayTrigger.Publish(trigger); }
  void StopTrigger();
  void MotionExit(const Trigger& next);
  void SetEmotion(EmotionType emotion);
  void SetBeat(float speed);
  void UpdatePlay() { StopTrigger(); }
  void MotionEvent(std::string_view command);
  void InvokeFacialEvent(const FacialEvent& event) { subFacialEvent.Publish(event); }
  void InvokeLogEvent(const MotionLog& log) { subMotionLog.Publish(log); }

  engine::Subject<Trigger>& OnPlayTrigger() { return subPlayTrigger; }
  engine::Subject<AnimationCommand>& OnExtraUpdate() { return subExtraUpdate; }
  engine::Subject<FacialEvent>& OnFacialEvent() { return subFacialEvent; }
  engine::Subject<MotionLog>& OnMotionLog() { return subMotionLog; }

 private:
  engine::Subject<Trigger> subPlayTrigger;
  engine::Subject<AnimationCommand> subExtraUpdate;
  engine::Subject<FacialEvent> subFacialEvent;
  engine::Subject<MotionLog> subMotionLog;
  std::set<std::string, std::less<>> warnedEvents_;
};

}  // namespace avs
