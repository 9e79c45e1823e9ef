/*
 * Looks up commands by name and delivers a message to the components of an object that have a
 * command of that name.
 */
#include "engine/messaging/CommandTable.h"

#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"

namespace engine {

// A linear search; with duplicate names the first entry wins.
const CommandTable::Command* CommandTable::Find(std::string_view name) const {
  for (const auto& c : commands_)
    if (c.name == name) return &c;
  return nullptr;
}

void CommandTable::LogRefused(const std::string& command, const std::string& error) {
  Debug::LogError(command + ": " + error);
}

bool SendMessage(GameObject& target, std::string_view method, std::optional<std::string_view> argument) {
  // A handler may add or destroy components: collect the receivers first (without allocating,
  // since live input arrives this way every frame).
  constexpr size_t kMaxReceivers = 8;
  // Each Ref is asked again just before its call, so a component destroyed by an earlier handler
  // is skipped. Receivers past the eighth are not called.
  std::array<std::pair<Ref<Component>, const CommandTable::Command*>, kMaxReceivers> receivers;
  size_t count = 0;
  for (const auto& c : target.components())
    if (const CommandTable* table = c->commands())
      if (const auto* command = table->Find(method); command && count < kMaxReceivers)
        receivers[count++] = {Ref<Component>(c.get()), command};
  if (count == 0) {
    Debug::LogError("SendMessage " + LogText::Quoted(method) + " has no receiver on " + LogText::Quoted(target.name()));
    return false;
  }
  // Handlers run in component order, and components added meanwhile do not get this message.
  for (size_t i = 0; i < count; ++i)
    if (Component* c = receivers[i].first.get()) receivers[i].second->handler(*c, argument);
  return true;
}

}  // namespace engine
