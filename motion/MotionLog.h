#pragma once
#include <string>

namespace avs {

// A log entry a motion's state sends: the animator object's name and the state's code.
struct MotionLog {
  std::string name;
  std::string code;
  const std::string& command() const { return name; }
  const std::string& msg() const { return code; }
};

}  // namespace avs
