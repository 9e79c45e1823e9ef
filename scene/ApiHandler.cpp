/*
 * Takes JSON requests from the host and delivers each as a message to a named scene object.
 * Request parses and checks at once, then starts a separate routine, so a waiting request does not
 * hold back later ones, which may overtake it.
 */
#include "scene/ApiHandler.h"

#include "engine/core/Scene.h"
#include "engine/json/JsonRecord.h"
#include "engine/log/Debug.h"
#include "engine/log/LogText.h"
#include "scene/AvatarSceneManager.h"
#include "common/Verbose.h"

namespace avs {

const engine::CommandTable& ApiHandler::Commands() {
  static const engine::CommandTable table =
      engine::CommandTable().Add("Request", &ApiHandler::Request, "JSON of an ApiRequest");
  return table;
}

void ApiHandler::Request(std::string_view msg) {
  Verbose::Log(gameObject().name(), "Request", msg);
  auto request = engine::json::FromText<ApiRequest>(msg);
  if (!request) {
    engine::Debug::LogError("ApiHandler: request dropped: " + request.error());
    return;
  }
  if (!manager) {
    engine::Debug::LogError("ApiHandler: no scene manager is set; request dropped");
    return;
  }
  scene().StartRoutine(*this, Run(std::move(*request)));
}

// The request is taken by value so that it lives in the coroutine across the waits.
engine::Routine ApiHandler::Run(ApiRequest request) {
  if (request.execOnYieldNull) co_await engine::NextFrame();
  if (request.requireLazyAsset)
    co_await engine::WaitUntil([this] { return manager && manager->loadedLazyAsset(); });
  if (request.requireAvatar) co_await engine::WaitUntil([this] { return manager && manager->hasActiveCurrentAvatar(); });
  // Looked up after the waits, so an object created meanwhile is found.
  engine::GameObject* target = scene().Find(request.gameObject);
  if (!target) {
    engine::Debug::LogError("ApiHandler: no active scene object named " + engine::LogText::Quoted(request.gameObject) +
                            "; request dropped");
    co_return;
  }
  // An empty message is sent as no argument, not as an empty string.
  if (request.message.empty()) engine::SendMessage(*target, request.method, std::nullopt);
  else engine::SendMessage(*target, request.method, request.message);
}

}  // namespace avs
