#include "avatar/AvatarUtility.h"

#include "engine/json/JsonRecord.h"

namespace avs {

std::optional<Avatar::Status> AvatarUtility::ParseStatus(std::string_view command, std::string* error) {
  Avatar::Status status;
  if (!engine::json::FromText(command, status, error)) return std::nullopt;
  return status;
}

}  // namespace avs
