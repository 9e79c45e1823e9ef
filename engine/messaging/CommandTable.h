#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

class Component;
class GameObject;

// The host commands of one component type: name, handler and a line of documentation. Only the
// commands in a table can be reached by name from outside.
class CommandTable {
 public:
  // The argument is absent when the caller sent none.
  using Handler = std::function<void(Component&, std::optional<std::string_view>)>;
  struct Command {
    std::string name;
    std::string doc;
    Handler handler;
  };

  // A command taking the text argument ("" when called without one).
  template <class C>
  CommandTable& Add(std::string name, void (C::*method)(std::string_view), std::string doc = {}) {
    commands_.push_back({std::move(name), std::move(doc), [method](Component& c, std::optional<std::string_view> arg) {
                           (static_cast<C&>(c).*method)(arg.value_or(std::string_view()));
                         }});
    return *this;
  }
  // A command without argument (an argument sent anyway is ignored).
  template <class C>
  CommandTable& Add(std::string name, void (C::*method)(), std::string doc = {}) {
    commands_.push_back({std::move(name), std::move(doc), [method](Component& c, std::optional<std::string_view>) {
                           (static_cast<C&>(c).*method)();
                         }});
    return *this;
  }

  // A command that can refuse its argument: the failure's message goes to the log.
  template <class C>
  CommandTable& Add(std::string name, Result<void> (C::*method)(std::string_view), std::string doc = {}) {
    std::string label = name;
    commands_.push_back(
        {std::move(name), std::move(doc), [method, label](Component& c, std::optional<std::string_view> arg) {
           if (const Result<void> done = (static_cast<C&>(c).*method)(arg.value_or(std::string_view())); !done)
             LogRefused(label, done.error());
         }});
    return *this;
  }

  const Command* Find(std::string_view name) const;
  const std::vector<Command>& commands() const { return commands_; }

 private:
  static void LogRefused(const std::string& command, const std::string& error);
  std::vector<Command> commands_;
};

// Calls the host command `method` on every component of `target` that has it. Logs and returns
// false when none has it.
bool SendMessage(GameObject& target, std::string_view method, std::optional<std::string_view> argument);

}  // namespace engine
