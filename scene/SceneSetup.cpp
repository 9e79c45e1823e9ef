#include "scene/SceneSetup.h"

#include "engine/core/Scene.h"
#include "engine/net/WebClient.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "scene/ApiHandler.h"
#include "scene/AvatarMessageHandler.h"
#include "scene/AvatarSceneManager.h"
#include "scene/SceneTypes.h"
#include "view/CircleOut.h"
#include "view/PostEffectManager.h"

namespace avs {

AvatarSceneManager& SceneSetup::Build(engine::Player& player, std::shared_ptr<engine::HostBridge> bridge) {
  engine::Scene& scene = player.scene();
  SceneTypes::Register();
  // A replaced avatar's tree (some thousand objects, and the assets only it still held) is freed
  // over the next frames rather than in the frame that drops it.
  scene.SetFreeShare(std::chrono::microseconds(250));
  // Downloads advance once per frame, before anything else runs.
  player.AddFrameStartHook([] { engine::WebClient::Main().Poll(); });
  engine::GameObject& camera = scene.CreateGameObject(kCameraName);
  auto& main = camera.AddComponent<engine::Camera>();
  main.isMain = true;
  // In front of the origin, where avatars stand turned towards -z, looking at them.
  camera.transform().setLocalPosition({0, 1.1f, -2.6f});
  camera.transform().setLocalEulerAngles({4, 0, 0});
  // The camera's picture effects, in this order: the post effect, then the cut-out over it.
  camera.AddComponent<PostEffectManager>();
  camera.AddComponent<CircleOut>();
  engine::GameObject& light = scene.CreateGameObject(kLightName);
  light.AddComponent<engine::Light>();
  light.transform().setLocalEulerAngles({30, 20, 0});  // shines along +z, onto the avatars' fronts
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
