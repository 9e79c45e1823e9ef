#pragma once
#include <memory>
#include <string_view>

#include "assets/AvatarCommonAsset.h"
#include "assets/AvatarLazyAsset.h"
#include "assets/IAssetLoader.h"
#include "assets/PrefabAssetLoader.h"
#include "capture/PhotoBoothController.h"
#include "capture/ScreenCaptureController.h"
#include "engine/time/Routine.h"
#include "effects/EffectController.h"
#include "effects/SingaroController.h"
#include "avatar/AvatarManager.h"
#include "engine/core/Component.h"
#include "engine/messaging/CommandTable.h"
#include "engine/messaging/HostBridge.h"
#include "engine/rx/Subject.h"
#include "scene/AvatarCommonOption.h"
#include "scene/AvatarMessageHandler.h"
#include "scene/CbResult.h"
#include "common/FrameworkSettings.h"
#include "scene/QualityController.h"
#include "scene/AvatarUpdateCommand.h"
#include "scene/AvatarUpdateController.h"
#include "scene/SceneToNative.h"

namespace engine {
class AssetBundleManager;
class Camera;
class Prefab;
}

namespace avs {

class AvatarViewCoordinator;
class CameraController;
class CircleOut;
class LightController;
class PostEffectManager;
class VrmPlimoRuntime;

// The hub of the avatar scene: creates the scene's controllers when its object starts, receives the
// host's commands by name, and reports every result on one callback stream.
class AvatarSceneManager : public engine::Behaviour {
 public:
  struct State {
    bool isInitCommonFirst = true;
    bool isAvatarActiveFirst = true;
  };

  // Scene set-up.
  FrameworkSettings frameworkSettings;
  std::shared_ptr<engine::HostBridge> hostBridge;

  AvatarSceneManager();
  ~AvatarSceneManager() override;
  void Start() override;

  // Host commands.
  void InitOption(std::string_view command);
  void Fps();
  void Scan();
  void Echo(std::string_view text);
  void Key(std::string_view text) {}
  void InitAssetBundle(std::string_view command);
  void UnloadAssetBundleCache();
  void ClearAssetBundleCache(std::string_view command);

  // Avatar loads.
  void LoadAvatarModel(std::string_view command);
  void UpdateAllParts(std::string_view command);
  void ReInitAvatar(std::string_view command);
  // The load sequence shared by every model loader: builds the delivered model into an avatar in
  // slot c.slot, runs the description on it and reports once, as `method` with `args`.
  void LoadAvatar(const AvatarUpdateCommand& c, std::shared_ptr<IPrefabLoader> loader, std::string method,
                  std::string args, bool autoActive);
  // Gives a model without an Avatar component one.
  void PreBuildForVrm(engine::GameObject& model, const std::string& assetPath, const std::string& assetName);
  // Builds the model's avatar and wires it into the scene; null when the model has no Avatar.
  Avatar* BuildAvatarFrom(engine::GameObject& model);
  // The parts handler of descriptions: loads every part, then applies them all to slot c.slot.
  void UpdateParts(const AvatarUpdateCommand& c, AvatarUpdateController::OnComplete onComplete,
                   AvatarUpdateController::OnError onError);

  // Setters (also reachable from descriptions). False with `error` when the argument is refused.
  engine::Result<void> SetHairColor(std::string_view command);
  engine::Result<void> SetSkinColor(std::string_view command);
  engine::Result<void> SetBoneScale(std::string_view command);
  engine::Result<void> SetBustScale(std::string_view command);
  engine::Result<void> SetPersona(std::string_view command);
  engine::Result<void> SetEmotion(std::string_view command);
  engine::Result<void> SetGender(std::string_view command);
  engine::Result<void> SetPlay(std::string_view command);
  engine::Result<void> SetGaze(std::string_view command);
  engine::Result<void> SetTrackerActive(std::string_view command);
  engine::Result<void> SetTrackerTarget(std::string_view command);
  engine::Result<void> SetAvatarActive(std::string_view command);
  engine::Result<void> SetMimic(std::string_view command);
  engine::Result<void> KeySetter(std::string_view) { return {}; }
  // Live values for the current avatar.
  engine::Result<void> SetMouthFigure(std::string_view command);
  engine::Result<void> SetEyeFigure(std::string_view command);
  void SetMotionTrigger(std::string_view command);
  // Stream effects (AvatarSceneManagerEffects.cpp).
  void InitGifting(std::string_view command);
  void SetEffectTrigger(std::string_view command);
  void InitSingaro(std::string_view command);

  // Camera, lighting and capture.
  void CaptureScreenshot(std::string_view command);
  void SetBackground(std::string_view command);
  void SetCameraView(std::string_view command);
  void SetCameraDolly(std::string_view command);
  void InitPhotoBooth(std::string_view command);
  void PushPhotoBoothAvatar(std::string_view command);
  void ClearPhotoBoothAvatar();
  void LoadPhotoBooth(std::string_view command);
  // VRM interchange (AvatarSceneManagerVrm.cpp).
  void SaveAvatarAsVrm(std::string_view command);
  void LoadVrmRuntime(std::string_view command);
  void ExportPvmWebGL(std::string_view command);

  // Takes in a newly loaded common asset.
  void InitCommon(AvatarCommonAsset& common);
  // Drops the common asset and everything built from it.
  void ClearCommon();
  // Loads one lazy asset and reports it as Info "LoadLazy".
  void LoadLazy(const AvatarLazyAsset::Loader& loader);

  // Every result for the host goes through here.
  void Send(CbResult result) { subCallback.Publish(result); }
  CbResult Complete(std::string method, std::string args) const;
  CbResult Error(std::string method, std::string args, std::string msg) const;
  CbResult Info(std::string method, std::string args, std::string msg) const;

  engine::Subject<CbResult>& OnCallback() { return subCallback; }
  engine::Subject<engine::Ref<Avatar>>& OnUpdateAllPartsComplete() { return subUpdateAllPartsComplete; }
  engine::Subject<engine::Ref<Avatar>>& OnLoadAvatarModelComplete() { return subLoadAvatarModelComplete; }

  // True once start-up has run.
  bool loadedLazyAsset() const { return started_; }
  // A current avatar exists and its object is active in the scene.
  bool hasActiveCurrentAvatar() const;

  AvatarManager* avatar() const { return avatar_.get(); }
  // The VRM loader (also packs VRM files into pvm containers); null before start-up.
  VrmPlimoRuntime* vrmRuntime() const { return vrmRuntime_.get(); }
  // The asset loader; replaceable after start-up (every later load goes through the replacement).
  IAssetLoader* assetLoader() const { return assetLoader_.get(); }
  void setAssetLoader(std::shared_ptr<IAssetLoader> loader) { assetLoader_ = std::move(loader); }
  engine::AssetBundleManager* bundleManager() const { return bundleManager_.get(); }
  // The common asset; null until the asset bundles are initialised.
  AvatarCommonAsset* common() const { return common_.get(); }
  AvatarLazyAsset* lazy() const { return lazy_.get(); }
  // How often the one-time camera and light set-up has run (at most once per scene).
  int buildOnInitLoadCount() const { return buildOnInitLoadCount_; }
  AvatarCommonOption* option() const { return option_.get(); }
  EffectController* effect() const { return effect_.get(); }
  SingaroController* singaro() const { return singaro_.get(); }
  QualityController* quality() const { return quality_.get(); }
  ScreenCaptureController* captureCtrl() const { return captureCtrl_.get(); }
  // The main camera and its picture effects (null when the scene has no main camera).
  engine::Camera* mainCamera() const;
  PostEffectManager* postEffect() const;
  CircleOut* circleOut() const;
  // Null until the first common asset arrived.
  CameraController* cameraCtrl() const { return cameraCtrl_.get(); }
  LightController* lightCtrl() const { return lightCtrl_.get(); }
  PhotoBoothController* photoBooth() const { return photoBooth_.get(); }
  static AvatarViewCoordinator* ViewOf(const Avatar* avatar);
  const State& state() const { return state_; }

  static const engine::CommandTable& Commands();
  const engine::CommandTable* commands() const override { return &Commands(); }

 private:
  void SubscribeLiveInput();
  void BuildUpdater();
  engine::Routine PartsRoutine(std::vector<std::shared_ptr<struct PartsLoad>> parts, std::weak_ptr<AvatarManager::Slot> slot,
                               engine::Ref<Avatar> issuedFor,
                               AvatarUpdateController::OnComplete onComplete, AvatarUpdateController::OnError onError);
  // The current avatar, or null with a log line naming `command`.
  Avatar* CurrentAvatarFor(std::string_view command) const;
  void ReloadShadersOf(Avatar& avatar);
  void BuildOnInitLoad();
  void BuildCamera();
  void BuildPhotoBooth();
  engine::Routine PhotoBoothProc(PhotoBoothController::Command request);
  // Gives a new avatar its view coordinator; InitViewOf frames it once it is initialised.
  void BuildViewOf(Avatar& avatar);
  void InitViewOf(Avatar& avatar);
  void ApplyLogLevel(int level);
  // Gift and karaoke controllers: made at start-up, fed by the lazy assets, told of each avatar.
  void BuildEffects();
  void OnLazyEffects(const AvatarLazyAsset::Cache& cache);
  void WatchEffectsOf(Avatar& avatar);
  void ClearEffects();

  State state_;
  bool started_ = false;
  std::unique_ptr<AvatarManager> avatar_;
  std::unique_ptr<engine::AssetBundleManager> bundleManager_;
  std::shared_ptr<IAssetLoader> assetLoader_;
  std::shared_ptr<class VrmPlimoRuntime> vrmRuntime_;
  std::unique_ptr<AvatarLazyAsset> lazy_;
  engine::Ref<AvatarCommonAsset> common_;
  // Rises with every ClearCommon: lazy assets requested for an earlier common asset are dropped.
  uint64_t commonGeneration_ = 0;
  int buildOnInitLoadCount_ = 0;
  std::unique_ptr<AvatarCommonOption> option_;
  std::unique_ptr<EffectController> effect_;
  std::unique_ptr<SingaroController> singaro_;
  std::unique_ptr<QualityController> quality_;
  std::unique_ptr<ScreenCaptureController> captureCtrl_;
  std::unique_ptr<CameraController> cameraCtrl_;
  std::unique_ptr<LightController> lightCtrl_;
  std::unique_ptr<PhotoBoothController> photoBooth_;
  std::unique_ptr<SceneToNative> toNative_;
  engine::Ref<AvatarMessageHandler> message_;
  engine::Ref<AvatarUpdateController> updater_;
  engine::Subject<engine::Ref<Avatar>> subUpdateAllPartsComplete;
  engine::Subject<engine::Ref<Avatar>> subLoadAvatarModelComplete;
  engine::Subject<CbResult> subCallback;
};

}  // namespace avs
