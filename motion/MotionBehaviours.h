#pragma once
#include <string>

#include "common/FacialEvent.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/TypeInfo.h"
#include "motion/Raffle.h"

namespace avs {

// The state behaviours that motion controllers may attach to their states, the only ones there
// are. Each finds the avatar's AvatarMotionController on the animator's object.

// Sends a facial event when its state starts and another when it ends.
struct AutoFacialMotion : engine::StateMachineBehaviour {
  ENGINE_RECORD(AutoFacialMotion)
  FacialEventType typeOnEnter = FacialEventType::None;
  bool forceStopBlinkOnEnter = true;
  bool forceStopLipSyncOnEnter = true;
  FacialForceGaze forceGazeOnEnter = FacialForceGaze::None;
  FacialEventType typeOnExit = FacialEventType::None;
  bool forceStopBlinkOnExit = false;
  bool forceStopLipSyncOnExit = false;
  FacialForceGaze forceGazeOnExit = FacialForceGaze::None;
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
};

// Sets the integer `target` to `output` once, a random time between minTime and maxTime seconds
// after its state starts (0 until then).
struct TimeElapsedMotion : engine::StateMachineBehaviour {
  ENGINE_RECORD(TimeElapsedMotion)
  std::string target;
  int output = 0;
  float minTime = 0;
  float maxTime = 0;
  float elapsed = 0;
  float nextTime = 1000;
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
  void OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
};

// Sends a log entry (the animator object's name and `code`) when its state starts.
struct LoggingMotion : engine::StateMachineBehaviour {
  ENGINE_RECORD(LoggingMotion)
  std::string code = "none";
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
};

// Draws the integer parameter "random" from its raffle when its state starts.
struct RandomMotion : engine::StateMachineBehaviour {
  ENGINE_RECORD(RandomMotion)
  Raffle raffle;
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
};

// Marks the end of the motion `trigger`: leaving its state ends that motion if it is current.
struct SpecialMotionController : engine::StateMachineBehaviour {
  ENGINE_RECORD(SpecialMotionController)
  std::string trigger;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) override;
};

// Registers the five with the animator's behaviour registry.
struct MotionBehaviours {
  static void Register();
};

}  // namespace avs
