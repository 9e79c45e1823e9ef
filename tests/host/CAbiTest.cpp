/*
 * Drives the scene through its C interface and checks what comes back as text lines, return codes
 * or a null scene. It also holds the protocol document to the command tables in the code. Debug
 * output is captured where a test provokes errors, and settings are process-wide, so a test that
 * loads its own must put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/core/Settings.h"
#include "host/include/avatar_scene.h"

namespace {
// The user pointer is the vector given to avs_scene_create, so that vector has to outlive the
// scene.
void Collect(void* user, const char* line) { static_cast<std::vector<std::string>*>(user)->push_back(line); }
}  // namespace

TEST(CAbi, CallsRunAtOncePostedCallsRunWithTheNextFrame) {
  engine::Debug::Capture log;
  std::vector<std::string> lines;
  avs_scene* scene = avs_scene_create(nullptr, Collect, Collect, &lines);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(avs_scene_call(scene, "AvatarSceneManager", "Echo", "now"), 1);
  EXPECT_EQ(avs_scene_call(scene, "Nobody", "Echo", "x"), 0);
  EXPECT_EQ(avs_scene_call(scene, "AvatarSceneManager", "Unknown", nullptr), 0);
  std::thread other([scene] { avs_scene_post(scene, "AvatarSceneManager", "Echo", "posted"); });
  // Joining first means the post has surely happened, so the single line checked next proves it is
  // still waiting for a step.
  other.join();
  EXPECT_EQ(lines.size(), 1u);
  avs_scene_step(scene, 1.0f / 60);
  EXPECT_EQ(lines, (std::vector<std::string>{"Info;AvatarSceneManager;Echo;now;now",
                                             "Info;AvatarSceneManager;Echo;posted;posted"}));
  avs_scene_destroy(scene);
  EXPECT_EQ(avs_scene_create("/nonexistent/settings.json", Collect, Collect, &lines), nullptr);
}

#include <fstream>
#include <sstream>

#include "scene/ApiHandler.h"
#include "scene/AvatarMessageHandler.h"
#include "scene/AvatarSceneManager.h"

TEST(HostProtocolDocs, ListEveryHostCommand) {
  std::ifstream in(std::string(std::getenv("AVS_SOURCE_DIR")) + "/docs/host-protocol.md");
  std::stringstream text;
  text << in.rdbuf();
  // Each command needs a table row matching its name and doc text exactly, so rewording a doc
  // string in code also means regenerating the document.
  for (const engine::CommandTable* table : {&avs::AvatarSceneManager::Commands(), &avs::AvatarMessageHandler::Commands(),
                                            &avs::ApiHandler::Commands()})
    for (const auto& c : table->commands())
      EXPECT_NE(text.str().find("| `" + c.name + "` | " + c.doc + " |"), std::string::npos)
          << c.name << " is missing or stale in docs/host-protocol.md (regenerate with avatar-host --list-commands)";
}

TEST(CAbi, ASceneWhoseVmcReceiverCannotStartIsNotMade) {
  engine::Debug::Capture log;
  const std::string path = ::testing::TempDir() + "/vmc-settings.json";
  std::ofstream(path) << R"({"vmcInPort": 39539, "vmcInAddress": "every interface"})";
  std::vector<std::string> lines;
  EXPECT_EQ(avs_scene_create(path.c_str(), Collect, Collect, &lines), nullptr);
  EXPECT_TRUE(log.ContainsError("not a numeric IP address"));
  // Resets the shared settings so the port and address from this file don't reach later tests.
  engine::Settings::Current() = engine::Settings();
}
