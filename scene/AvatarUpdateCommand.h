#pragma once
#include <optional>
#include <string>
#include <vector>

namespace avs {

// One parsed avatar description.
struct AvatarUpdateCommand {
  enum class Type { LoadAvatar = 0, LoadVrmRuntime = 1, UpdateParts = 2 };

  // A setter call: lower-case setter name and its argument text.
  struct Unit {
    std::string method;
    std::string args;
  };

  // A part element: type word, bundle, asset, options, and its loading ticket.
  struct Parts {
    std::string header;
    std::string bundle;
    std::string prefab;
    std::vector<std::string> option;
    int order = 0;
  };

  int slot = 0;
  Type type = Type::UpdateParts;
  std::vector<Unit> units;
  std::optional<std::vector<Parts>> parts;  // absent when the text has no parts segment
  std::string assetPath;
  std::string assetName;
  int order = 0;  // load form: the model's ticket

  // Gives back every ticket of this command (the model's and the parts'): for a command that will
  // not load them.
  void ReleaseTickets() const;
  void ReleasePartTickets() const;
};

}  // namespace avs
