#pragma once
#include <string>
#include <string_view>

#include "avatar/Avatar.h"
#include "engine/core/Result.h"

namespace avs {

class AvatarUtility {
 public:
  // An Avatar.Status read from JSON (missing keys keep the defaults); a failure for text that is
  // not a JSON object or holds a value of the wrong type.
  static engine::Result<Avatar::Status> ParseStatus(std::string_view command);
};

}  // namespace avs
