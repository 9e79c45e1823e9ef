#pragma once
#include <memory>
#include <string>
#include <vector>

#include "assets/AvatarLazyAsset.h"
#include "engine/core/Component.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/TypeInfo.h"
#include "engine/physics/PhysicsMaterial.h"
#include "common/FrameworkSettings.h"

namespace engine {
class DataAsset;
class Prefab;
class Shader;
}  // namespace engine

namespace avs {

// The component on the common template: every shared data asset the scene needs, and the list of
// assets to load later. Read-only at run time.
class AvatarCommonAsset : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarCommonAsset)
 public:
  struct DefaultShader {
    ENGINE_RECORD(DefaultShader)
    std::shared_ptr<engine::Shader> plimo;  // parts-assembled avatars
    std::shared_ptr<engine::Shader> vrm;    // VRM avatars
    std::shared_ptr<engine::Shader> Get(bool isPlimo) const { return isPlimo ? plimo : vrm; }
  };

  FrameworkSettings assetBundleSettings;
  std::shared_ptr<engine::DataAsset> boneScales;
  std::shared_ptr<engine::DataAsset> hairColorBook;
  std::shared_ptr<engine::DataAsset> skinColorBook;
  std::shared_ptr<engine::DataAsset> motionTriggerProxy;
  // The controller an avatar's animator starts with, until the play assets choose one.
  std::shared_ptr<engine::AnimatorController> animatorController;
  std::shared_ptr<engine::DataAsset> faceTrackerStatus;
  std::shared_ptr<engine::DataAsset> lights;
  std::shared_ptr<engine::DataAsset> vrmAssetCatalog;
  std::shared_ptr<engine::Prefab> cameraRig;
  std::shared_ptr<engine::Prefab> smartphone;
  std::shared_ptr<engine::Prefab> microphone;
  std::vector<AvatarLazyAsset::Loader> lazy;
  std::vector<std::shared_ptr<engine::Shader>> shaders;
  DefaultShader defaultShader;
  // The surface of every avatar's head collider (what gift drops bounce off).
  engine::PhysicsMaterial physics;

  void Initialize() {}
  // The entry of `shaders` with exactly that name, else the engine's shader of that name, else the
  // engine's "Standard" shader. Never null.
  std::shared_ptr<engine::Shader> FindShader(const std::string& name) const;
};

}  // namespace avs
