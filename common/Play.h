#pragma once
#include <optional>
#include <string_view>

#include "engine/text/Text.h"

namespace avs {

enum class Play { Stand = 0, GameSingle = 1, GameDouble = 2, PhotoBooth = 3, Singaro = 4 };
// The host's names of the play modes, in member order.
inline constexpr std::string_view kPlayNames[] = {"Stand", "Game_Single", "Game_Double", "PhotoBooth", "Singaro"};
// The play mode `name` names, letter case ignored.
inline std::optional<Play> PlayNamed(std::string_view name) { return engine::text::EnumNamed<Play>(name, kPlayNames); }

}  // namespace avs
