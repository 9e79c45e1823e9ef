#include "avatar/AvatarUtility.h"

#include "engine/json/JsonRecord.h"

namespace avs {

std::optional<Avatar::Status> AvatarUtility::ParseStatus(std::string_view command, std::string* error) {
  auto status = engine::json::FromText<Avatar::Status>(command);
  if (!engine::Report(status, error)) return std::nullopt;
  return std::move(*status);
}

}  // namespace avs
