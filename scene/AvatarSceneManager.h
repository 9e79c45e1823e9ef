#pragma once
#include <memory>
#include <string_view>

#include "avatar/AvatarManager.h"
#include "engine/core/Component.h"
#include "engine/messaging/CommandTable.h"
#include "engine/messaging/HostBridge.h"
#include "engine/rx/Subject.h"
#include "scene/AvatarCommonOption.h"
#include "scene/AvatarMessageHandler.h"
#include "scene/CbResult.h"
#include "scene/FrameworkSettings.h"
#include "scene/QualityController.h"
#include "scene/SceneToNative.h"

namespace avs {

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

  void Start() override;

  // Host commands.
  void InitOption(std::string_view command);
  void Fps();
  void Scan();
  void Echo(std::string_view text);
  void Key(std::string_view text) {}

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
  AvatarCommonOption* option() const { return option_.get(); }
  QualityController* quality() const { return quality_.get(); }
  const State& state() const { return state_; }

  static const engine::CommandTable& Commands();
  const engine::CommandTable* commands() const override { return &Commands(); }

 private:
  void SubscribeLiveInput();

  State state_;
  bool started_ = false;
  std::unique_ptr<AvatarManager> avatar_;
  std::unique_ptr<AvatarCommonOption> option_;
  std::unique_ptr<QualityController> quality_;
  std::unique_ptr<SceneToNative> toNative_;
  engine::Ref<AvatarMessageHandler> message_;
  engine::Subject<engine::Ref<Avatar>> subUpdateAllPartsComplete;
  engine::Subject<engine::Ref<Avatar>> subLoadAvatarModelComplete;
  engine::Subject<CbResult> subCallback;
};

}  // namespace avs
