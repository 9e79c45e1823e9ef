/*
 * Describes the controller's nested records to the type system and answers two lookups on a loaded
 * controller. Each StaticType ties field names to members, and the records nest from the
 * controller through layers, states and motions down to blend children and conditions. State
 * behaviours are split in two: their type name is a registered field, while their settings stay in
 * the entry's JSON, where BehaviourFields fetches them. FindState turns a state name into the
 * index that such a lookup takes.
 */
#include "engine/anim/AnimatorController.h"

#include <string_view>

namespace engine {

using C = AnimatorController;

// The table is a function-local static: it is built on the first call, once even when threads race
// for it, and the returned reference stays good until the program ends. The other StaticType
// functions here work the same way.
const TypeInfo& C::Parameter::StaticType() {
  static const TypeInfo t = TypeBuilder<Parameter>("AnimatorController.Parameter")
                                .Field("name", &Parameter::name)
                                .Field("type", &Parameter::type)
                                .Field("defaultFloat", &Parameter::defaultFloat)
                                .Field("defaultInt", &Parameter::defaultInt)
                                .Field("defaultBool", &Parameter::defaultBool)
                                .Build();
  return t;
}

const TypeInfo& C::Condition::StaticType() {
  static const TypeInfo t = TypeBuilder<Condition>("AnimatorController.Condition")
                                .Field("parameter", &Condition::parameter)
                                .Field("mode", &Condition::mode)
                                .Field("threshold", &Condition::threshold)
                                .Build();
  return t;
}

const TypeInfo& C::Transition::StaticType() {
  static const TypeInfo t = TypeBuilder<Transition>("AnimatorController.Transition")
                                .Field("to", &Transition::to)
                                .Field("conditions", &Transition::conditions)
                                .Field("hasExitTime", &Transition::hasExitTime)
                                .Field("exitTime", &Transition::exitTime)
                                .Field("duration", &Transition::duration)
                                .Field("offset", &Transition::offset)
                                .Field("canTransitionToSelf", &Transition::canTransitionToSelf)
                                .Build();
  return t;
}

const TypeInfo& C::BlendChild::StaticType() {
  static const TypeInfo t = TypeBuilder<BlendChild>("AnimatorController.BlendChild")
                                .Field("threshold", &BlendChild::threshold)
                                .Field("clip", &BlendChild::clip)
                                .Build();
  return t;
}

const TypeInfo& C::Motion::StaticType() {
  static const TypeInfo t = TypeBuilder<Motion>("AnimatorController.Motion")
                                .Field("clip", &Motion::clip)
                                .Field("blendParameter", &Motion::blendParameter)
                                .Field("children", &Motion::children)
                                .Build();
  return t;
}

// Registers `type` alone; the "fields" object beside it in the JSON has no member in this record.
const TypeInfo& C::BehaviourSpec::StaticType() {
  static const TypeInfo t =
      TypeBuilder<BehaviourSpec>("AnimatorController.BehaviourSpec").Field("type", &BehaviourSpec::type).Build();
  return t;
}

const TypeInfo& C::State::StaticType() {
  static const TypeInfo t = TypeBuilder<State>("AnimatorController.State")
                                .Field("name", &State::name)
                                .Field("motion", &State::motion)
                                .Field("speed", &State::speed)
                                .Field("speedParameter", &State::speedParameter)
                                .Field("transitions", &State::transitions)
                                .Field("behaviours", &State::behaviours)
                                .Build();
  return t;
}

const TypeInfo& C::Layer::StaticType() {
  static const TypeInfo t = TypeBuilder<Layer>("AnimatorController.Layer")
                                .Field("name", &Layer::name)
                                .Field("weight", &Layer::weight)
                                .Field("mask", &Layer::mask)
                                .Field("defaultState", &Layer::defaultState)
                                .Field("states", &Layer::states)
                                .Field("anyStateTransitions", &Layer::anyStateTransitions)
                                .Build();
  return t;
}

const TypeInfo& C::StaticType() {
  static const TypeInfo t = TypeBuilder<C>("AnimatorController")
                                .Field("parameters", &C::parameters)
                                .Field("layers", &C::layers)
                                .Build();
  return t;
}

// Walks the raw JSON in step with the loaded vectors: BehaviourFields(0, 2, 1) reads
// fields.layers[0].states[2].behaviours[1].fields. The indexes fit only while the vectors keep the
// order of the JSON arrays. A found result refers into `json`, so it lasts until that is changed
// or destroyed.
const nlohmann::json& C::BehaviourFields(size_t layer, size_t state, size_t behaviour) const {
  // Static because the function returns a reference, so the fallback must outlive the call.
  static const nlohmann::json empty = nlohmann::json::object();
  // The entry as read: {"type": "AnimatorController", "fields": {"layers": [...]}}. Each key is
  // looked up once.
  auto member = [](const nlohmann::json* at, std::string_view key) -> const nlohmann::json* {
    // Null in gives null out, so one missing step turns the rest of the chain below into null
    // without a check at each stage.
    if (!at || !at->is_object()) return nullptr;
    auto it = at->find(key);
    return it != at->end() ? &*it : nullptr;
  };
  // The bounds test must come before operator[], which does not check the index on a const array;
  // with 2 elements, index 2 gives null.
  auto element = [](const nlohmann::json* at, size_t i) -> const nlohmann::json* {
    return at && at->is_array() && i < at->size() ? &(*at)[i] : nullptr;
  };
  // These keys repeat the names registered in the StaticType tables above, so a renamed field has
  // to change in both places.
  const nlohmann::json* layers = member(member(&json, "fields"), "layers");
  const nlohmann::json* states = member(element(layers, layer), "states");
  const nlohmann::json* behaviours = member(element(states, state), "behaviours");
  const nlohmann::json* fields = member(element(behaviours, behaviour), "fields");
  return fields && fields->is_object() ? *fields : empty;
}

// Compares names exactly, case included, and the first of two equal names wins: with states Idle,
// Run, Run, "Run" gives 1. An empty name is not turned into the layer's default state here.
int C::FindState(size_t layer, std::string_view name) const {
  // A layer out of range gives the same -1 as an unknown name; a negative int passed in becomes a
  // huge size_t and ends here too.
  if (layer >= layers.size()) return -1;
  const auto& states = layers[layer].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return int(i);
  return -1;
}

}  // namespace engine
