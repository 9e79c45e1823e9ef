#pragma once
#include <optional>
#include <string_view>

#include "engine/text/Text.h"

namespace avs {

// The framings a host can ask for (SetCameraView); an avatar's view preset holds one camera status
// per view. Gadgets take the view's number and its name as their trigger.
enum class CameraView { Default = 0, Wipe = 1, Round = 2, Singaro = 3, Pose = 4 };
// The host's names of the views, in member order.
inline constexpr std::string_view kCameraViewNames[] = {"Default", "Wipe", "Round", "Singaro", "Pose"};
// The view `name` names, letter case ignored.
inline std::optional<CameraView> CameraViewNamed(std::string_view name) {
  return engine::text::EnumNamed<CameraView>(name, kCameraViewNames);
}

}  // namespace avs
