#include "scene/AvatarSceneManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/text/Text.h"
#include "scene/Log.h"

namespace avs {

const engine::CommandTable& AvatarSceneManager::Commands() {
  using M = AvatarSceneManager;
  static const engine::CommandTable table =
      engine::CommandTable()
          .Add("InitOption", &M::InitOption, "option string, e.g. \"logLevel:2\"")
          .Add("Fps", &M::Fps, "sends Info \"Fps\" with the measured frame rate")
          .Add("Scan", &M::Scan, "sends Info \"Scan\" with the slot counts")
          .Add("Echo", &M::Echo, "sends Info \"Echo\" with the text as args and msg")
          .Add("Key", &M::Key, "no effect");
  return table;
}

void AvatarSceneManager::Start() {
  SubscribeLiveInput();
  avatar_ = std::make_unique<AvatarManager>();
  quality_ = std::make_unique<QualityController>(scene().time());
  scene().EveryUpdate(*this, [this] { quality_->Step(); });

  toNative_ = std::make_unique<SceneToNative>(hostBridge);
  Own(subCallback.Subscribe([this](const CbResult& result) { toNative_->SendMessage(result.ToString()); }));

  option_ = std::make_unique<AvatarCommonOption>();
  option_->logLevel = 1;
  Own(option_->OnUpdate().Subscribe([](const AvatarCommonOption& o) { Log::SetLevel(o.logLevel); }));
  option_->Apply();
  started_ = true;
}

void AvatarSceneManager::SubscribeLiveInput() {
  message_ = gameObject().GetComponentInChildren<AvatarMessageHandler>(true);
  if (!message_) {
    engine::Debug::LogError("AvatarSceneManager: no AvatarMessageHandler on the scene manager's object");
    return;
  }
  Own(message_->OnUpdateEyeOpen().Subscribe([this](const AvatarMessageHandler::EyeOpen& e) {
    if (Avatar* a = avatar_->current()) a->SetEyeFigure(e.left, e.right);
  }));
  Own(message_->OnUpdateMouthWeight().Subscribe([this](const AvatarMessageHandler::MouthWeight& m) {
    if (Avatar* a = avatar_->current()) a->SetMouthFigure(m.key, m.value);
  }));
  Own(message_->OnUpdateAnimationTrigger().Subscribe([this](const std::string_view& trigger) {
    if (Avatar* a = avatar_->current()) a->SetMotionTrigger(trigger);
  }));
}

bool AvatarSceneManager::hasActiveCurrentAvatar() const {
  return avatar_ && avatar_->hasCurrent() && avatar_->current()->gameObject().activeInHierarchy();
}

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
    actives += slot->avatar()->gameObject().activeInHierarchy();
  }
  const std::string counts = engine::text::Format(
      "slots:{0},exists:{1},actives:{2}",
      {std::to_string(avatar_->slots().size()), std::to_string(exists), std::to_string(actives)});
  Send(Info("Scan", "Scan", counts));
}

void AvatarSceneManager::Echo(std::string_view text) { Send(Info("Echo", std::string(text), std::string(text))); }

}  // namespace avs
