/*
 * Turns JSON text into an avatar status through the engine's record reader.
 */
#include "avatar/AvatarUtility.h"

#include "engine/json/JsonRecord.h"

namespace avs {

engine::Result<Avatar::Status> AvatarUtility::ParseStatus(std::string_view command) {
  return engine::json::FromText<Avatar::Status>(command);
}

}  // namespace avs
