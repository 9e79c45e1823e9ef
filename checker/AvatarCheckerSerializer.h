#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "checker/CheckerCommand.h"
#include "engine/core/Result.h"

namespace avs {

// The checker's catalogue asset: one command per kind with its ready-made units, stored as JSON
// ({"commands": [{"type": "Head", "color": "#..", "units": [{"method", "args", "color"}]}]}).
class AvatarCheckerSerializer {
 public:
  std::vector<CheckerCommand> commands;

  const std::vector<CheckerCommand>& GetCommands() const { return commands; }
  void UpdateDirty(std::vector<CheckerCommand> replacement) { commands = std::move(replacement); }

  // The built-in catalogue: one command per kind (the *Max members included, without units), the type
  // buttons tinted by group.
  static std::vector<CheckerCommand> BuiltIn();
  // The tint of a kind's group.
  static std::string GroupColor(ActionType type);
  // The name of a kind's group (the kinds sharing a tint), for the page's headings.
  static std::string_view GroupName(ActionType type);

  std::string ToJson() const;
  // Fails on malformed text or an unknown kind; `commands` is left unchanged then.
  engine::Result<void> FromJson(std::string_view text);
  engine::Result<void> Load(const std::filesystem::path& path);
  // Written atomically (a temporary file renamed over the old one).
  engine::Result<void> Save(const std::filesystem::path& path) const;
};

}  // namespace avs
