#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/RuntimeAnimatorController.h"

namespace engine {

// A state machine of clips, a data asset of type "AnimatorController": named parameters, and layers
// of states joined by transitions. Read-only once loaded; every animator keeps its own run state.
class AnimatorController : public RuntimeAnimatorController {
 public:
  ENGINE_RECORD(AnimatorController)
  const TypeInfo* recordType() const override { return &StaticType(); }
  const AnimatorController* baseController() const override { return this; }

  enum class ParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
  struct Parameter {
    ENGINE_RECORD(Parameter)
    std::string name;
    ParameterType type = ParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
  };

  enum class ConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };
  // If / IfNot test a bool or trigger; the others compare a number with `threshold`.
  struct Condition {
    ENGINE_RECORD(Condition)
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
  };

  // From its state (or from any state) to `to`; an empty `to` is the layer's default state. It
  // fires when every condition holds and, with `hasExitTime`, the state's normalised time has
  // reached `exitTime`; the cross-fade lasts `duration` seconds. Triggers it tests are consumed.
  struct Transition {
    ENGINE_RECORD(Transition)
    std::string to;
    std::vector<Condition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0.25f;
    float offset = 0;  // normalised start time in the destination
    bool canTransitionToSelf = false;
  };

  // A clip, or a 1-D blend of clips by a float parameter (children ordered by threshold, played in
  // step by normalised time).
  struct BlendChild {
    ENGINE_RECORD(BlendChild)
    float threshold = 0;
    std::shared_ptr<AnimationClip> clip;
  };
  struct Motion {
    ENGINE_RECORD(Motion)
    std::shared_ptr<AnimationClip> clip;
    std::string blendParameter;
    std::vector<BlendChild> children;
  };

  // A behaviour attached to a state: its type name and, in the entry's JSON, its "fields".
  struct BehaviourSpec {
    ENGINE_RECORD(BehaviourSpec)
    std::string type;
  };

  struct State {
    ENGINE_RECORD(State)
    std::string name;
    Motion motion;
    float speed = 1;
    std::string speedParameter;  // a float parameter multiplying `speed`; empty for none
    std::vector<Transition> transitions;
    std::vector<BehaviourSpec> behaviours;
  };

  // A layer's pose overrides the layers below it by `weight` (the first layer always weighs 1),
  // on the bones its mask names (humanoid bone names or paths; empty: every bone).
  struct Layer {
    ENGINE_RECORD(Layer)
    std::string name;
    float weight = 1;
    std::vector<std::string> mask;
    std::string defaultState;  // empty: the first state
    std::vector<State> states;
    std::vector<Transition> anyStateTransitions;
  };

  std::vector<Parameter> parameters;
  std::vector<Layer> layers;

  // The "fields" object of a state behaviour in the entry as read (an empty object when absent).
  const nlohmann::json& BehaviourFields(size_t layer, size_t state, size_t behaviour) const;
  // Index of a state by name in a layer; -1 when there is none.
  int FindState(size_t layer, std::string_view name) const;
};

}  // namespace engine
