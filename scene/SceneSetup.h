#pragma once
#include <memory>

#include "engine/messaging/HostBridge.h"
#include "engine/time/Player.h"

namespace avs {

class AvatarSceneManager;

// Builds the scene the system runs in: the scene manager's object (with its live-input handler),
// the "Api" request object, and the main camera, light, background and framework-settings objects,
// then runs start-up so host commands can arrive.
class SceneSetup {
 public:
  static constexpr const char* kManagerName = "AvatarSceneManager";
  static constexpr const char* kApiName = "Api";
  static constexpr const char* kCameraName = "Main Camera";
  static constexpr const char* kLightName = "Directional Light";
  static constexpr const char* kBackgroundName = "Background";

  // The scene manager of a built player.
  static AvatarSceneManager& Build(engine::Player& player, std::shared_ptr<engine::HostBridge> bridge);
};

}  // namespace avs
