/*
 * Defines the emotions, the parts of an avatar they can be applied to, and lookups from the host's
 * names to both.
 */
#pragma once
#include <optional>
#include <string_view>

#include "engine/text/Text.h"

namespace avs {

enum class EmotionType { Normal = 0, Happy = 1, Sad = 2 };
// The name arrays below follow this order, so a new member needs its name at the same position.
enum class EmotionSubType { All = 0, Eye = 1, Mouth = 2, Motion = 3 };
// The host's names, in member order.
inline constexpr std::string_view kEmotionTypeNames[] = {"Normal", "Happy", "Sad"};
inline constexpr std::string_view kEmotionSubTypeNames[] = {"All", "Eye", "Mouth", "Motion"};
// Empty when no name matches.
inline std::optional<EmotionType> EmotionTypeNamed(std::string_view name) {
  return engine::text::EnumNamed<EmotionType>(name, kEmotionTypeNames);
}
inline std::optional<EmotionSubType> EmotionSubTypeNamed(std::string_view name) {
  return engine::text::EnumNamed<EmotionSubType>(name, kEmotionSubTypeNames);
}

}  // namespace avs
