/*
 * Splits a motion request's text at its underscore and compares requests by the pieces.
 */
#include "motion/Trigger.h"

namespace avs {

Trigger Trigger::Parse(std::string_view text) {
  Trigger t;
  t.origin = std::string(text);
  const size_t at = text.find('_');
  // The second search rejects a further underscore: "A_B_C" stays whole, while "A_" gives name "A"
  // and an empty action.
  if (at != std::string_view::npos && text.find('_', at + 1) == std::string_view::npos) {
    t.name = std::string(text.substr(0, at));
    t.action = std::string(text.substr(at + 1));
  } else {
    t.name = std::string(text);
  }
  return t;
}

const Trigger& Trigger::Dummy() {
  static const Trigger dummy = Parse("Dummy_Dummy");
  return dummy;
}

bool Trigger::IsTriggerable(bool isPlaying, const Trigger& next) const {
  if (!isPlaying) return true;
  if (next.name != name) return true;
  if (next.action != action) return true;
  // Origins can still differ here: "A" and "A_" share name and action.
  return next.origin == origin && next.option.number != option.number;
}

}  // namespace avs
