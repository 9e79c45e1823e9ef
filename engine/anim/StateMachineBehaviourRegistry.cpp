#include "engine/anim/StateMachineBehaviourRegistry.h"

#include <map>
#include <set>

#include "engine/log/Debug.h"

namespace engine {

namespace {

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
  Factories()[std::move(name)] = std::move(factory);
}

std::unique_ptr<StateMachineBehaviour> StateMachineBehaviourRegistry::Create(std::string_view type,
                                                                             const nlohmann::json& fields) {
  auto it = Factories().find(type);
  if (it == Factories().end()) {
    WarnOnce("Animator: unknown state behaviour \"" + std::string(type.substr(0, 64)) + "\"; ignoring it");
    return nullptr;
  }
  std::string error;
  auto made = it->second(fields, error);
  if (!made) WarnOnce("Animator: state behaviour " + std::string(type) + ": " + error + "; ignoring it");
  return made;
}

}  // namespace engine
