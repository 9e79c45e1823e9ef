/*
 * Starts the avatar scene, wires its controllers together, answers simple host queries and manages
 * the common asset with its lazy assets. Start creates the controllers and joins them by
 * subscriptions: live input goes to the current avatar, finished loads to shader reload, framing
 * and the VRM record, and results to the host. InitAssetBundle clears the old common asset, takes
 * in the new one and starts its lazy loads. InitOption, Fps, Scan and the bundle commands use the
 * controllers untested, so Start must have run before them.
 */
#include "scene/AvatarSceneManager.h"
#include "vrm/VrmPlimoRuntime.h"

#include "assets/AssetBundleLoader.h"
#include "common/Log.h"
#include "common/VrmPlimoData.h"
#include "engine/bundles/AssetBundleManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "engine/net/WebClient.h"
#include "engine/text/Text.h"
#include "view/CameraController.h"
#include "view/LightController.h"
#include "view/LightPreset.h"

#include "view/AvatarViewCoordinator.h"

namespace avs {

const engine::CommandTable& AvatarSceneManager::Commands() {
  using M = AvatarSceneManager;
  // The names are what the host sends; renaming one here breaks its callers even though the method
  // still compiles.
  static const engine::CommandTable table =
      engine::CommandTable()
          .Add("InitOption", &M::InitOption, "option string, e.g. \"logLevel:2\"")
          .Add("Fps", &M::Fps, "sends Info \"Fps\" with the measured frame rate")
          .Add("Scan", &M::Scan, "sends Info \"Scan\" with the slot counts")
          .Add("Echo", &M::Echo, "sends Info \"Echo\" with the text as args and msg")
          .Add("Key", &M::Key, "no effect")
          .Add("InitAssetBundle", &M::InitAssetBundle, "base URL, or base URL,common bundle,common asset")
          .Add("UnloadAssetBundleCache", &M::UnloadAssetBundleCache, "drops the common asset and every bundle")
          .Add("ClearAssetBundleCache", &M::ClearAssetBundleCache, "expiration in seconds; negative empties the cache")
          .Add("LoadAvatarModel", &M::LoadAvatarModel, "avatar description, load form")
          .Add("UpdateAllParts", &M::UpdateAllParts, "avatar description, update form")
          .Add("ReInitAvatar", &M::ReInitAvatar, "JSON of an AvatarPrefabStatus")
          .Add("SetHairColor", &M::SetHairColor, "colour code")
          .Add("SetSkinColor", &M::SetSkinColor, "colour code")
          .Add("SetBoneScale", &M::SetBoneScale, "body-scale preset name")
          .Add("SetBustScale", &M::SetBustScale, "bust-scale key")
          .Add("SetPersona", &M::SetPersona, "persona preset name")
          .Add("SetEmotion", &M::SetEmotion, "happy|sad|other[,eye|mouth|motion]")
          .Add("SetGender", &M::SetGender, "male, or anything else for female")
          .Add("SetPlay", &M::SetPlay, "Stand, Game_Single, Game_Double, PhotoBooth or Singaro")
          .Add("SetGaze", &M::SetGaze, "true or other")
          .Add("SetTrackerActive", &M::SetTrackerActive, "true or other")
          .Add("SetTrackerTarget", &M::SetTrackerTarget,
               "head pose: pos:x,y,z;ang:x,y,z (degrees), or trans: sixteen numbers; mirror:true reflects what came "
               "before")
          .Add("SetAvatarActive", &M::SetAvatarActive, "true shows the current avatar, other hides it")
          .Add("SetMimic", &M::SetMimic, "None, Default or Singaro")
          .Add("SetMouthFigure", &M::SetMouthFigure, "mouth key,number")
          .Add("SetEyeFigure", &M::SetEyeFigure, "left[,right]")
          .Add("SetMotionTrigger", &M::SetMotionTrigger, "trigger text")
          .Add("CaptureScreenshot", &M::CaptureScreenshot, "avatar,width,height,path[,key]")
          .Add("SetBackground", &M::SetBackground, "background colour,none|cutout,radius,mask colour")
          .Add("InitGifting", &M::InitGifting, "true[,...] starts gifting, other stops it (waits for the gift asset)")
          .Add("SetEffectTrigger", &M::SetEffectTrigger, "gift preset name[,fields] (waits until gifting is on)")
          .Add("InitSingaro", &M::InitSingaro, "true[,tempo in beats per minute] starts karaoke, other stops it")
          .Add("SetCameraView", &M::SetCameraView, "Default, Wipe, Round, Singaro or Pose (any other text: Default)")
          .Add("SetCameraDolly", &M::SetCameraDolly, "dolly scale of the default view, e.g. 1.25")
          .Add("InitPhotoBooth", &M::InitPhotoBooth, "true starts the photo booth, other stops it; empties the slots")
          .Add("PushPhotoBoothAvatar", &M::PushPhotoBoothAvatar, "avatar description, load form")
          .Add("ClearPhotoBoothAvatar", &M::ClearPhotoBoothAvatar, "forgets the pushed avatars")
          .Add("LoadPhotoBooth", &M::LoadPhotoBooth, "booth preset name")
          .Add("SaveAvatarAsVrm", &M::SaveAvatarAsVrm, "full path of the .vrm file to write")
          .Add("LoadVrmRuntime", &M::LoadVrmRuntime, "URL of a .vrm or .pvm file, or base URL of a .json record")
          .Add("ExportPvmWebGL", &M::ExportPvmWebGL,
               "JSON of a saved-VRM record; packs the VRM file its vrm.path names into a pvm container "
               "(answers SaveVrmWithCoder)");
  return table;
}

// Defaulted here and not in the header: the header only forward-declares types held by unique_ptr,
// and destroying those members needs the complete types included above.
AvatarSceneManager::AvatarSceneManager() = default;
AvatarSceneManager::~AvatarSceneManager() = default;

// The order of steps matters. A controller must exist before another is built from it, as
// bundleManager_ is for assetLoader_, and lazy_ must exist before BuildPhotoBooth subscribes to
// it.
void AvatarSceneManager::Start() {
  BuildUpdater();
  // May come before avatar_ is made because the handlers read avatar_ only when a value arrives.
  SubscribeLiveInput();
  avatar_ = std::make_unique<AvatarManager>();
  captureCtrl_ = std::make_unique<ScreenCaptureController>(*this);
  bundleManager_ = std::make_unique<engine::AssetBundleManager>(engine::WebClient::Main());
  assetLoader_ = std::make_shared<AssetBundleLoader>(*this, *bundleManager_);
  vrmRuntime_ = std::make_shared<VrmPlimoRuntime>(scene(), engine::WebClient::Main());
  lazy_ = std::make_unique<AvatarLazyAsset>();
  BuildPhotoBooth();
  // Lazy assets that arrive later reach the avatars already built, through the registry.
  Own(lazy_->OnUpdate().Subscribe(
      [this](const AvatarLazyAsset::Cache& cache) { avatar_->LazyBuild(scene(), cache.avatar()); }));
  BuildEffects();
  quality_ = std::make_unique<QualityController>(scene().time());
  // Fps reports what quality_ holds, so this step on each update has to keep running.
  scene().EveryUpdate(*this, [this] { quality_->Step(); });

  // Every new avatar's saved-VRM record goes to the host bridge's browser hook.
  Own(subLoadAvatarModelComplete.Subscribe([this](const engine::Ref<Avatar>& avatar) {
    // toNative_ is made further down in Start, hence the test for null beside the one for the
    // avatar.
    if (!avatar || !toNative_) return;
    VrmPlimoData data = avatar->ToVrmData();
    // Without a view coordinator the record keeps the view that ToVrmData gave it.
    if (const AvatarViewCoordinator* view = ViewOf(avatar.get())) data.avatar.view = view->ToRuntime();
    toNative_->OnLoadPvmBufferWebGL(data);
  }));
  // A first load and a parts update need the same follow-up, so one handler serves both streams.
  for (auto* stream : {&subLoadAvatarModelComplete, &subUpdateAllPartsComplete})
    Own(stream->Subscribe([this](const engine::Ref<Avatar>& avatar) {
      if (avatar && avatar->status.useShaderReload) ReloadShadersOf(*avatar);
      // Its parts are on: the face height the camera frames is known now.
      if (avatar) InitViewOf(*avatar);
    }));

  toNative_ = std::make_unique<SceneToNative>(hostBridge);
  // Subscribed only after toNative_ is made, because this handler uses it without a test.
  Own(subCallback.Subscribe([this](const CbResult& result) { toNative_->SendMessage(result.ToString()); }));

  option_ = std::make_unique<AvatarCommonOption>();
  option_->logLevel = 1;
  Own(option_->OnUpdate().Subscribe([this](const AvatarCommonOption& o) { ApplyLogLevel(o.logLevel); }));
  // Publishes the starting level 1, so logging is set up even if the host never sends InitOption.
  // The subscription above must come first, and bundleManager_ must exist, since ApplyLogLevel
  // uses it.
  option_->Apply();
  started_ = true;
}

void AvatarSceneManager::SubscribeLiveInput() {
  message_ = gameObject().GetComponentInChildren<AvatarMessageHandler>(true);
  // Without the handler the scene still starts; only the live eye, mouth and trigger input stays
  // unconnected.
  if (!message_) {
    engine::Debug::LogError("AvatarSceneManager: no AvatarMessageHandler on the scene manager's object");
    return;
  }
  Own(message_->OnUpdateEyeOpen().Subscribe([this](const AvatarMessageHandler::EyeOpen& e) {
    // With no current avatar the value is dropped, not kept for the next one; the two handlers
    // below do the same.
    if (Avatar* a = avatar_->current()) a->SetEyeFigure(e.left, e.right);
  }));
  Own(message_->OnUpdateMouthWeight().Subscribe([this](const AvatarMessageHandler::MouthWeight& m) {
    if (Avatar* a = avatar_->current()) a->SetMouthFigure(m.key, m.value);
  }));
  Own(message_->OnUpdateAnimationTrigger().Subscribe([this](const std::string_view& trigger) {
    if (Avatar* a = avatar_->current()) a->SetMotionTrigger(trigger);
  }));
}

void AvatarSceneManager::ApplyLogLevel(int level) {
  Log::SetLevel(level);
  // The bundle mode is read back from Log, so the level must be set first.
  bundleManager_->SetLogMode(Log::bundleLogMode() == Log::BundleLogMode::All ? engine::AssetBundleManager::LogMode::All
                                                                              : engine::AssetBundleManager::LogMode::JustErrors);
}

bool AvatarSceneManager::hasActiveCurrentAvatar() const {
  // Tested left to right: before Start avatar_ is null, and current() is followed only once
  // hasCurrent() holds.
  return avatar_ && avatar_->hasCurrent() && avatar_->current()->gameObject().activeInHierarchy();
}

// Complete, Error and Info only build a result under this object's name; nothing reaches the host
// until it is passed to Send.
CbResult AvatarSceneManager::Complete(std::string method, std::string args) const {
  return CbResult::Complete(gameObject().name(), std::move(method), std::move(args), std::string(CbResult::Default));
}
CbResult AvatarSceneManager::Error(std::string method, std::string args, std::string msg) const {
  return CbResult::Error(gameObject().name(), std::move(method), std::move(args), std::move(msg));
}
CbResult AvatarSceneManager::Info(std::string method, std::string args, std::string msg) const {
  return CbResult::Info(gameObject().name(), std::move(method), std::move(args), std::move(msg));
}

void AvatarSceneManager::InitOption(std::string_view command) { option_->Parse(command); }

void AvatarSceneManager::Fps() { Send(Info("Fps", "Fps", engine::text::FormatFloat(quality_->Current()))); }

void AvatarSceneManager::Scan() {
  int exists = 0, actives = 0;
  for (const auto& slot : avatar_->slots()) {
    if (!slot->exist()) continue;
    ++exists;
    // Adds 0 or 1. Empty slots were skipped above, so three slots holding two avatars, one of them
    // active, give "slots:3,exists:2,actives:1".
    actives += slot->avatar()->gameObject().activeInHierarchy();
  }
  const std::string counts = engine::text::Format(
      "slots:{0},exists:{1},actives:{2}",
      {std::to_string(avatar_->slots().size()), std::to_string(exists), std::to_string(actives)});
  Send(Info("Scan", "Scan", counts));
}

void AvatarSceneManager::Echo(std::string_view text) { Send(Info("Echo", std::string(text), std::string(text))); }

}  // namespace avs

namespace avs {

void AvatarSceneManager::InitAssetBundle(std::string_view command) {
  // An owned copy, because the callbacks below may run after the view passed in has ended.
  const std::string args(command);
  auto parsed = AssetLoaderInitializer::Parse(command);
  if (!parsed) {
    Send(Error("InitAssetBundle", args, parsed.error()));
    return;
  }
  AssetLoaderInitializer& init = *parsed;
  // The callbacks hold a Ref and test it before use, so a load that ends after this object is gone
  // does nothing.
  engine::Ref<AvatarSceneManager> self(this);
  // Clearing also raises the generation, which cuts off lazy loads still running for the previous
  // common asset.
  init.onStart = [self] {
    if (self) self->ClearCommon();
  };
  init.onComplete = [self, args](AvatarCommonAsset& common) {
    if (!self) return;
    self->InitCommon(common);
    // Only loaders marked OnCommonLoad start here, and nothing waits for them: Complete below can
    // reach the host before their "LoadLazy" reports.
    for (const auto& loader : common.lazy)
      if (loader.load == AvatarLazyAsset::LoadType::OnCommonLoad) self->LoadLazy(loader);
    self->Send(self->Complete("InitAssetBundle", args));
  };
  init.onError = [self, args](const std::string& message) {
    if (self) self->Send(self->Error("InitAssetBundle", args, message));
  };
  assetLoader_->Initialize(std::move(init));
}

void AvatarSceneManager::UnloadAssetBundleCache() {
  // The scene lets go of the common asset and what was built from it before the bundles are
  // dropped.
  ClearCommon();
  assetLoader_->UnloadAll();
}

void AvatarSceneManager::ClearAssetBundleCache(std::string_view command) {
  auto expiration = engine::text::ParseInt(command);
  // Bad input is only logged; the host gets no Error result for it.
  if (!expiration) {
    engine::Debug::LogError("ClearAssetBundleCache: not an integer: " + engine::LogText::Quoted(command));
    return;
  }
  assetLoader_->ClearCache(*expiration);
}

void AvatarSceneManager::InitCommon(AvatarCommonAsset& common) {
  frameworkSettings.Validate(&common.assetBundleSettings);
  // Must be set before BuildOnInitLoad, which reads the lights through common_.
  common_ = &common;
  if (state_.isInitCommonFirst) {
    BuildOnInitLoad();
    // ClearCommon leaves this flag alone, so a later common asset takes the other branch and the
    // camera and lights are kept.
    state_.isInitCommonFirst = false;
  } else if (lightCtrl_) {
    // Built once, but every new common asset's set-ups reach the lights.
    lightCtrl_->SetPreset(std::dynamic_pointer_cast<const LightPreset>(common.lights));
  }
}

void AvatarSceneManager::BuildOnInitLoad() {
  // The camera and light controllers are built here, once per scene, from the first common asset.
  ++buildOnInitLoadCount_;
  BuildCamera();
  lightCtrl_ = std::make_unique<LightController>();
  lightCtrl_->Build(scene(), std::dynamic_pointer_cast<const LightPreset>(common_->lights));
}

// Called at the start of each InitAssetBundle load and by UnloadAssetBundleCache. The camera and
// light controllers survive it; effects, lazy assets and avatars are reset.
void AvatarSceneManager::ClearCommon() {
  ClearEffects();
  common_ = nullptr;
  ++commonGeneration_;
  lazy_->Clear();
  state_.isAvatarActiveFirst = true;
  // Back to a single slot. A photo booth routine that is still loading notices its slots are gone
  // and ends with an Error.
  avatar_->Init(1);
}

void AvatarSceneManager::LoadLazy(const AvatarLazyAsset::Loader& loader) {
  engine::Ref<AvatarSceneManager> self(this);
  // Remembers which common asset the request belongs to. Requested at generation 3 and delivered
  // after one ClearCommon, it meets 4 and is dropped.
  const uint64_t generation = commonGeneration_;
  // Type and name are copied out because the loader belongs to the common asset's list, which may
  // be gone when the callback runs.
  const AvatarLazyAsset::ComponentType type = loader.comp;
  const std::string asset = loader.asset;
  assetLoader_->Load(
      loader.bundle, loader.asset, AssetKind::Object,
      [self, generation, type, asset](std::shared_ptr<engine::Asset> object) {
        if (!self) return;
        if (generation != self->commonGeneration_) {
          engine::Debug::LogWarning("LoadLazy: " + asset + " arrived for a common asset that is gone; dropped");
          // A dropped asset is still reported, so the host is not left waiting for an answer.
          self->Send(self->Info("LoadLazy", "args", "dropped: " + asset + " belongs to a cleared common asset"));
          return;
        }
        self->lazy_->Update(std::move(object), type);
        self->Send(self->Info("LoadLazy", "args", asset));
      },
      [self](const std::string& error) {
        // A failure is also sent as Info "LoadLazy", with the error text where the asset name
        // would be. It is reported whatever the generation, since it changes nothing in the scene.
        if (self) self->Send(self->Info("LoadLazy", "args", error));
      });
}

}  // namespace avs
