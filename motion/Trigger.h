#pragma once
#include <string>
#include <string_view>

namespace avs {

// A motion request: the full text `origin` (the animator trigger that is set), split at "_" into
// `name` and `action`, and optionally an integer animator parameter set with it.
struct Trigger {
  struct Option {
    bool enableParameter = false;
    std::string name;
    int number = 0;
  };
  std::string origin;
  std::string name;
  std::string action;
  Option option;

  // "Surprise_Start" gives name "Surprise", action "Start"; a text that does not split into exactly
  // two pieces keeps the whole text as name with an empty action.
  static Trigger Parse(std::string_view text);
  // "Dummy_Dummy": no motion at all.
  static const Trigger& Dummy();

  // Whether `next` starts a motion while this one is current: always when nothing plays, for
  // another name or action, and for the same replaced origin with another number.
  bool IsTriggerable(bool isPlaying, const Trigger& next) const;
  // Whether the end of `next` ends this motion (the same origin).
  bool IsExitable(const Trigger& next) const { return next.origin == origin; }
};

}  // namespace avs
