#include "scene/SceneSetup.h"

#include "engine/core/Scene.h"
#include "scene/ApiHandler.h"
#include "scene/AvatarMessageHandler.h"
#include "scene/AvatarSceneManager.h"

namespace avs {

AvatarSceneManager& SceneSetup::Build(engine::Player& player, std::shared_ptr<engine::HostBridge> bridge) {
  engine::Scene& scene = player.scene();
  scene.CreateGameObject(kCameraName);
  scene.CreateGameObject(kLightName);
  scene.CreateGameObject(kBackgroundName);

  engine::GameObject& root = scene.CreateGameObject(kManagerName);
  root.AddComponent<AvatarMessageHandler>();
  auto& manager = root.AddComponent<AvatarSceneManager>();
  manager.frameworkSettings = FrameworkSettings{1, 0, 0};
  manager.hostBridge = std::move(bridge);

  engine::GameObject& api = scene.CreateGameObject(kApiName);
  api.AddComponent<ApiHandler>().manager = &manager;

  scene.StartPending();
  return manager;
}

}  // namespace avs
