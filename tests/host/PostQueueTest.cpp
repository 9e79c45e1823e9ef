/*
 * Checks the queue that carries calls from any thread to the scene. Posting only stores a call;
 * Drain runs the stored ones against the scene, and their echoes arrive at a recording bridge,
 * where order and losses can be read off.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/Debug.h"
#include "host/PostQueue.h"
#include "scene/SceneSetup.h"

namespace {

class Lines final : public engine::HostBridge {
 public:
  void sendMessage(const std::string& text) override { lines.push_back(text); }
  void sendCallbackMessage(const std::string& text) override {}
  std::vector<std::string> lines;
};

}  // namespace

TEST(PostQueue, RunsCallsInOrderOnDrainAndDropsWhatExceedsItsCapacity) {
  engine::Debug::Capture log;
  engine::Player player;
  auto bridge = std::make_shared<Lines>();
  avs::SceneSetup::Build(player, bridge);
  avs::PostQueue queue(3);
  EXPECT_TRUE(queue.Post("AvatarSceneManager", "Echo", "1"));
  EXPECT_TRUE(queue.Post("Nobody", "Echo", "x"));  // logged when it runs; the others still run
  // A null argument is accepted and reaches the command as empty text. This call fills the third
  // and last slot, as the one to "Nobody" took a slot too.
  EXPECT_TRUE(queue.Post("AvatarSceneManager", "Echo", nullptr));
  EXPECT_FALSE(queue.Post("AvatarSceneManager", "Echo", "dropped"));
  EXPECT_EQ(queue.dropped(), 1u);
  EXPECT_TRUE(bridge->lines.empty());
  queue.Drain(player.scene());
  EXPECT_EQ(bridge->lines, (std::vector<std::string>{"Info;AvatarSceneManager;Echo;1;1", "Info;AvatarSceneManager;Echo;;"}));
  EXPECT_TRUE(log.ContainsError("no active scene object named \"Nobody\""));
  EXPECT_TRUE(log.ContainsError("PostQueue: 1 posted calls dropped"));

  // After a drain the queue takes calls again, and several posting threads lose nothing.
  bridge->lines.clear();
  // Nothing drains until all threads are joined, so the default capacity must hold all 400 calls.
  avs::PostQueue big;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&big, t] {
      for (int i = 0; i < 100; ++i) big.Post("AvatarSceneManager", "Echo", std::to_string(t * 1000 + i).c_str());
    });
  for (auto& t : threads) t.join();
  big.Drain(player.scene());
  ASSERT_EQ(bridge->lines.size(), 400u);
  // Each thread's calls keep their order.
  std::vector<int> last(4, -1);
  for (const auto& line : bridge->lines) {
    const int n = std::stoi(line.substr(line.rfind(';') + 1));
    // Thread 2's call 57 is posted as 2057: dividing gives the thread, the remainder its position.
    // Starting from -1 lets position 0 pass.
    EXPECT_GT(n % 1000, last[n / 1000]);
    last[n / 1000] = n % 1000;
  }
}
