#pragma once
#include <string_view>

namespace engine {

// What a layer is playing: the state's short name hash (Animator::StringToHash of its name), its
// normalised time (1 per pass through its motion; it keeps growing while a looping state plays),
// the motion's length in seconds and the state's speed.
struct AnimatorStateInfo {
  int shortNameHash = 0;
  float normalizedTime = 0;
  float length = 0;
  float speed = 1;
  std::string_view name;
  bool IsName(std::string_view n) const { return name == n; }
};

}  // namespace engine
