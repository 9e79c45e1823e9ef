#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/messaging/HostBridge.h"

namespace avs {

// The channel to the host app: every callback line goes through here to the host's bridge object.
class SceneToNative {
 public:
  explicit SceneToNative(std::shared_ptr<engine::HostBridge> android);

  void SendMessage(const std::string& msg);
  void SendCallbackMessage(const std::string& msg);
  // Hooks of a browser build; they do nothing on this platform.
  void ExportPvmBufferWebGL(const std::vector<uint8_t>& bytes) {}
  void OnLoadPvmBufferWebGL(const std::string& msg) {}

 private:
  std::shared_ptr<engine::HostBridge> android;
};

}  // namespace avs
