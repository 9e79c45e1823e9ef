/*
 * Maps behaviour type names to factories: Register fills a shared map, and Create looks a name up,
 * runs its factory and turns either failure into a logged null.
 */
#include "engine/anim/StateMachineBehaviourRegistry.h"

#include <map>
#include <set>

#include "engine/log/Debug.h"

namespace engine {

namespace {

// Built on first use, so static initialisers elsewhere can register in any order.
std::map<std::string, StateMachineBehaviourRegistry::Factory, std::less<>>& Factories() {
  static std::map<std::string, StateMachineBehaviourRegistry::Factory, std::less<>> f;
  return f;
}

void WarnOnce(const std::string& message) {
  static std::set<std::string> warned;
  if (warned.insert(message).second) Debug::LogWarning(message);
}

}  // namespace

void StateMachineBehaviourRegistry::Register(std::string name, Factory factory) {
  // Registering a name again replaces its earlier factory.
  Factories()[std::move(name)] = std::move(factory);
}

std::unique_ptr<StateMachineBehaviour> StateMachineBehaviourRegistry::Create(std::string_view type,
                                                                             const nlohmann::json& fields) {
  auto it = Factories().find(type);
  if (it == Factories().end()) {
    // Only the first 64 characters are kept, so longer names alike up to there share one warning.
    WarnOnce("Animator: unknown state behaviour \"" + std::string(type.substr(0, 64)) + "\"; ignoring it");
    return nullptr;
  }
  auto made = it->second(fields);
  if (!made) {
    WarnOnce("Animator: state behaviour " + std::string(type) + ": " + made.error() + "; ignoring it");
    return nullptr;
  }
  return std::move(*made);
}

}  // namespace engine
