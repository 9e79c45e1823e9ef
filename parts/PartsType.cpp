/*
 * Finds the part type for a word by walking a small fixed table.
 */
#include "parts/PartsType.h"

#include "engine/text/Text.h"

namespace avs {

PartsType PartsTypeUtil::GetPartsType(std::string_view partsName) {
  struct Word {
    std::string_view word;
    PartsType type;
  };
  static constexpr Word words[] = {
      {"hair", PartsType::Hair}, {"tops", PartsType::Tops},   {"bottoms", PartsType::Bottoms},
      {"head", PartsType::Head}, {"eye", PartsType::Eye},     {"mouth", PartsType::Mouth},
      {"body", PartsType::Body}, {"set", PartsType::Set},     {"nose", PartsType::Nose},
      {"brow", PartsType::Brow}, {"facepaint", PartsType::FacePaint}, {"accessory", PartsType::Accessory},
      {"socks", PartsType::Socks}, {"shoes", PartsType::Shoes},
  };
  // Whole words are compared: "HAIR" gives Hair, but "hairs" ends up as Body, so a caller cannot
  // tell an unknown word from "body". No word yields All.
  for (const auto& w : words)
    if (engine::text::EqualsIgnoreCase(partsName, w.word)) return w.type;
  return PartsType::Body;
}

}  // namespace avs
