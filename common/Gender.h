#pragma once
#include <optional>
#include <string_view>

#include "engine/text/Text.h"

namespace avs {

enum class Gender { Male = 0, Female = 1 };
// The host's names, in member order.
inline constexpr std::string_view kGenderNames[] = {"Male", "Female"};
inline std::optional<Gender> GenderNamed(std::string_view name) {
  return engine::text::EnumNamed<Gender>(name, kGenderNames);
}

}  // namespace avs
