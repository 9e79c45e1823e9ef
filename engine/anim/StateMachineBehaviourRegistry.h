#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Result.h"

namespace engine {

// The behaviour types a controller may name, registered by code. Content only chooses among them:
// a name that is not registered makes no behaviour (logged once per name), so a downloaded
// controller can never reach anything else.
class StateMachineBehaviourRegistry {
 public:
  // Makes an instance from the behaviour's "fields"; fails when they do not read.
  using Factory = std::function<Result<std::unique_ptr<StateMachineBehaviour>>(const nlohmann::json& fields)>;

  static void Register(std::string name, Factory factory);
  // Null for an unknown type or bad fields (both logged, each distinct problem once).
  static std::unique_ptr<StateMachineBehaviour> Create(std::string_view type, const nlohmann::json& fields);
};

}  // namespace engine
