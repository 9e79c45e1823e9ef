#pragma once
#include "engine/anim/AnimatorStateInfo.h"

namespace engine {

class Animator;

// Code attached to a state of a controller: each animator makes its own instances from the state's
// behaviour list (StateMachineBehaviourRegistry) and calls them as the state is entered, played each
// frame and left, inside its update.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layer) {}
  virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layer) {}
  virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& state, int layer) {}
};

}  // namespace engine
