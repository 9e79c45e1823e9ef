/*
 * Offers the avatar scene to a host as plain C functions around one handle, which owns the player,
 * the queue of posted calls and the VMC link. Creating it loads settings if a path is given,
 * builds the scene and starts VMC. Each step then drains the queue, advances the player and lets
 * the link do its work after the frame. Immediate calls go straight to the scene, so they belong
 * on the thread that steps it.
 */
#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/net/WebClient.h"
#include "host/PostQueue.h"
#include "host/vmc/VmcLink.h"
#include "host/include/avatar_scene.h"
#include "scene/SceneSetup.h"

namespace {

// The host receives a pointer into the caller's string, so it must copy a line it wants to keep.
// Lines for a null function are dropped.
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

}  // namespace

struct avs_scene {
  engine::Player player;
  avs::PostQueue posted{static_cast<size_t>(std::max(1, engine::Settings::Current().maxPostedCalls))};
  avs::VmcLink vmc;  // destroyed first: its threads post to the queue, its sender reads the scene
};

extern "C" {

avs_scene* avs_scene_create(const char* settings_path, avs_line_fn send_message, avs_line_fn send_callback_message,
                            void* user) {
  if (settings_path) {
    if (auto loaded = engine::Settings::Load(settings_path, engine::Settings::Current()); !loaded) {
      engine::Debug::LogError(loaded.error());
      return nullptr;
    }
  }
  // Made after the settings are loaded, since the queue takes its capacity here; a maxPostedCalls
  // of 0 or less gives room for 1.
  auto* scene = new avs_scene();
  auto& manager =
      avs::SceneSetup::Build(scene->player, std::make_shared<FunctionBridge>(send_message, send_callback_message, user));
  if (auto started = scene->vmc.Start(avs::VmcLink::FromSettings(), scene->posted, manager); !started) {
    engine::Debug::LogError(started.error());
    delete scene;
    return nullptr;
  }
  return scene;
}

void avs_scene_destroy(avs_scene* scene) { delete scene; }

int avs_scene_call(avs_scene* scene, const char* object, const char* method, const char* argument) {
  if (!scene || !object || !method) return 0;
  return avs::CallHostCommand(scene->player.scene(), object, method, argument);
}

void avs_scene_post(avs_scene* scene, const char* object, const char* method, const char* argument) {
  if (!scene || !object || !method) return;
  scene->posted.Post(object, method, argument);
}

void avs_scene_step(avs_scene* scene, float dt) {
  if (!scene) return;
  scene->posted.Drain(scene->player.scene());
  scene->player.Step(dt);
  scene->vmc.AfterFrame();
}

// Returns 1 after waiting and 0 when nothing was in flight. The scene is only checked for null:
// the web client is asked as a whole.
int avs_scene_wait_for_downloads(avs_scene* scene, double seconds) {
  if (!scene || !engine::WebClient::Main().busy()) return 0;
  engine::WebClient::Main().WaitForActivity(seconds);
  return 1;
}

}  // extern "C"
