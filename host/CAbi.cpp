#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "engine/messaging/CommandTable.h"
#include "host/include/avatar_scene.h"
#include "scene/SceneSetup.h"

namespace {

class FunctionBridge final : public engine::HostBridge {
 public:
  FunctionBridge(avs_line_fn message, avs_line_fn callback, void* user)
      : message_(message), callback_(callback), user_(user) {}
  void sendMessage(const std::string& text) override {
    if (message_) message_(user_, text.c_str());
  }
  void sendCallbackMessage(const std::string& text) override {
    if (callback_) callback_(user_, text.c_str());
  }

 private:
  avs_line_fn message_, callback_;
  void* user_;
};

struct PostedCall {
  std::string object, method;
  std::optional<std::string> argument;
};

}  // namespace

struct avs_scene {
  engine::Player player;
  std::mutex postedMutex;
  std::vector<PostedCall> posted;
};

extern "C" {

avs_scene* avs_scene_create(const char* settings_path, avs_line_fn send_message, avs_line_fn send_callback_message,
                            void* user) {
  if (settings_path) {
    std::string error;
    if (!engine::Settings::Load(settings_path, engine::Settings::Current(), &error)) {
      engine::Debug::LogError(error);
      return nullptr;
    }
  }
  auto* scene = new avs_scene();
  avs::SceneSetup::Build(scene->player, std::make_shared<FunctionBridge>(send_message, send_callback_message, user));
  return scene;
}

void avs_scene_destroy(avs_scene* scene) { delete scene; }

int avs_scene_call(avs_scene* scene, const char* object, const char* method, const char* argument) {
  if (!scene || !object || !method) return 0;
  engine::GameObject* target = scene->player.scene().Find(object);
  if (!target) {
    engine::Debug::LogError("avs_scene_call: no active scene object named " + engine::LogText::Quoted(object));
    return 0;
  }
  return engine::SendMessage(*target, method, argument ? std::optional<std::string_view>(argument) : std::nullopt);
}

void avs_scene_post(avs_scene* scene, const char* object, const char* method, const char* argument) {
  if (!scene || !object || !method) return;
  std::lock_guard<std::mutex> lock(scene->postedMutex);
  scene->posted.push_back({object, method, argument ? std::optional<std::string>(argument) : std::nullopt});
}

void avs_scene_step(avs_scene* scene, float dt) {
  if (!scene) return;
  std::vector<PostedCall> calls;
  {
    std::lock_guard<std::mutex> lock(scene->postedMutex);
    calls.swap(scene->posted);
  }
  for (const auto& c : calls)
    avs_scene_call(scene, c.object.c_str(), c.method.c_str(), c.argument ? c.argument->c_str() : nullptr);
  scene->player.Step(dt);
}

}  // extern "C"
