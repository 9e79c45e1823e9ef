#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/VrmPlimoData.h"
#include "engine/messaging/HostBridge.h"

namespace avs {

// The channel to the host app: every callback line goes through here to the host's bridge object.
class SceneToNative {
 public:
  explicit SceneToNative(std::shared_ptr<engine::HostBridge> android);

  void SendMessage(const std::string& msg);
  void SendCallbackMessage(const std::string& msg);
  // Hooks of a browser build; they do nothing on this platform. A browser build writes the loaded
  // avatar's record as JSON text for its page.
  void ExportPvmBufferWebGL(const std::vector<uint8_t>& bytes) {}
  void OnLoadPvmBufferWebGL(const VrmPlimoData& data) {}

 private:
  std::shared_ptr<engine::HostBridge> android;
};

}  // namespace avs
