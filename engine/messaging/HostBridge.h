#pragma once
#include <string>

namespace engine {

// The host app's side of the callback channel: an object with two methods taking one text.
// Implementations print lines (avatar-host), record them (tests) or call into Java (JNI).
class HostBridge {
 public:
  virtual ~HostBridge() = default;
  virtual void sendMessage(const std::string& text) = 0;
  virtual void sendCallbackMessage(const std::string& text) = 0;
};

}  // namespace engine
