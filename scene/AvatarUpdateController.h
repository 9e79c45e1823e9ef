#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Result.h"
#include "scene/AvatarUpdateCommand.h"

namespace avs {

// Parses avatar descriptions and executes them: the setters in text order, then the parts.
class AvatarUpdateController : public engine::Behaviour {
 public:
  // A setter: a failure when its argument is refused.
  using Setter = std::function<engine::Result<void>(std::string_view argument)>;
  using OnComplete = std::function<void()>;
  using OnError = std::function<void(const std::string&)>;
  using UpdatePartsHandler = std::function<void(const AvatarUpdateCommand&, OnComplete, OnError)>;

  // Keeps the setters under their lower-case names, and the parts handler.
  void Build(const std::vector<std::pair<std::string, Setter>>& map, UpdatePartsHandler update);
  bool IsSetter(std::string_view name) const;

  // The command, or why an element cannot be read; the tickets drawn so far are given back then.
  engine::Result<AvatarUpdateCommand> ParseCommand(std::string_view command, AvatarUpdateCommand::Type type,
                                                   int slot) const;
  // Runs the setters, then the parts handler (or completes at once without a parts segment). A
  // setter that fails ends the execution with onError (the command's tickets are given back).
  void ExecuteCommand(const AvatarUpdateCommand& c, OnComplete onComplete, OnError onError) const;

 private:
  std::map<std::string, Setter, std::less<>> map_;
  UpdatePartsHandler update_;
};

}  // namespace avs
