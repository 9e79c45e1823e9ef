/*
 * Forwards each message to the host bridge, or writes its text to the error log when none was
 * given.
 */
#include "scene/SceneToNative.h"

#include "engine/log/Debug.h"

namespace avs {

SceneToNative::SceneToNative(std::shared_ptr<engine::HostBridge> bridge) : android(std::move(bridge)) {
  // Tests the member, not the parameter: bridge has already been moved from and is empty here.
  if (!android) engine::Debug::LogError("SceneToNative: no host bridge; callbacks go to the log only");
}

void SceneToNative::SendMessage(const std::string& msg) {
  if (android) android->sendMessage(msg);
  else engine::Debug::LogError("SceneToNative: sendMessage without a host bridge: " + msg);
}

void SceneToNative::SendCallbackMessage(const std::string& msg) {
  if (android) android->sendCallbackMessage(msg);
  else engine::Debug::LogError("SceneToNative: sendCallbackMessage without a host bridge: " + msg);
}

}  // namespace avs
