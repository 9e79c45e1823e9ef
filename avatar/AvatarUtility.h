#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "avatar/Avatar.h"

namespace avs {

class AvatarUtility {
 public:
  // An Avatar.Status read from JSON (missing keys keep the defaults); absent with `error` set for
  // text that is not a JSON object or holds a value of the wrong type.
  static std::optional<Avatar::Status> ParseStatus(std::string_view command, std::string* error = nullptr);
};

}  // namespace avs
