#include "engine/messaging/CommandTable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/log/Debug.h"

namespace engine {

const CommandTable::Command* CommandTable::Find(std::string_view name) const {
  for (const auto& c : commands_)
    if (c.name == name) return &c;
  return nullptr;
}

bool SendMessage(GameObject& target, std::string_view method, std::optional<std::string_view> argument) {
  // A handler may add or destroy components: collect the receivers first.
  std::vector<std::pair<Ref<Component>, const CommandTable::Command*>> receivers;
  for (const auto& c : target.components())
    if (const CommandTable* table = c->commands())
      if (const auto* command = table->Find(method)) receivers.emplace_back(c.get(), command);
  if (receivers.empty()) {
    Debug::LogError("SendMessage " + std::string(method) + " has no receiver on \"" + target.name() + "\"");
    return false;
  }
  for (auto& [ref, command] : receivers)
    if (Component* c = ref.get()) command->handler(*c, argument);
  return true;
}

}  // namespace engine
