#pragma once
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "engine/messaging/CommandTable.h"
#include "engine/time/Player.h"
#include "scene/AvatarSceneManager.h"
#include "scene/SceneSetup.h"

namespace avs::testing {

// Records every line the scene sends to the host.
class RecordingBridge final : public engine::HostBridge {
 public:
  void sendMessage(const std::string& text) override { lines.push_back(text); }
  void sendCallbackMessage(const std::string& text) override { callbackLines.push_back(text); }
  std::vector<std::string> lines;
  std::vector<std::string> callbackLines;
};

// A built scene with a recording bridge; the log is captured for the test's life.
class SceneFixture : public ::testing::Test {
 protected:
  SceneFixture() : bridge(std::make_shared<RecordingBridge>()), manager(SceneSetup::Build(player, bridge)) {}
  // AVS_DUMP_LOG=1 prints the captured log and the callback lines after each test.
  ~SceneFixture() override {
    if (!std::getenv("AVS_DUMP_LOG")) return;
    for (const auto& line : log.lines()) std::fprintf(stderr, "log: %s\n", line.text.c_str());
    for (const auto& line : bridge->lines) std::fprintf(stderr, "callback: %s\n", line.c_str());
  }

  void Call(const std::string& method) { engine::SendMessage(manager.gameObject(), method, std::nullopt); }
  void Call(const std::string& method, const std::string& argument) {
    engine::SendMessage(manager.gameObject(), method, argument);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player.Step(1.0f / 60.0f);
  }
  const std::vector<std::string>& lines() const { return bridge->lines; }

  engine::Debug::Capture log;
  engine::Player player;
  std::shared_ptr<RecordingBridge> bridge;
  AvatarSceneManager& manager;
};

}  // namespace avs::testing
