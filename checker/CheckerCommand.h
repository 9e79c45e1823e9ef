#pragma once
#include <string>
#include <vector>

#include "checker/ActionType.h"

namespace avs {

// One ready-made command: the method sent and its argument text ("" sends no argument); `color` tints
// the button ("#FFFFFFFF" means none).
struct CommandUnit {
  std::string method;
  std::string args;
  std::string color = "#FFFFFFFF";
  bool operator==(const CommandUnit&) const = default;
};

// The units of one command kind, and the tint of its type button.
struct CheckerCommand {
  ActionType type = ActionType::Head;
  std::vector<CommandUnit> units;
  std::string color = "#FFFFFFFF";
};

}  // namespace avs
