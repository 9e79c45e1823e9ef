#pragma once
#include <optional>
#include <string_view>

#include "engine/text/Text.h"

namespace avs {

// How the face tracker mimics the user.
enum class MimicMode { None = 0, Default = 1, Singaro = 2 };
// The host's names of the modes, in member order.
inline constexpr std::string_view kMimicModeNames[] = {"None", "Default", "Singaro"};
inline std::optional<MimicMode> MimicModeNamed(std::string_view name) {
  return engine::text::EnumNamed<MimicMode>(name, kMimicModeNames);
}

}  // namespace avs
