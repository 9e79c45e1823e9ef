#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/time/Player.h"
#include "motion/AvatarAutoBlink.h"

using namespace avs;

namespace {

TEST(AvatarAutoBlink, BlinksAtOnceThenWaitsARandomIntervalAndStopsWhenDisabled) {
  engine::Player player;
  auto& blink = player.scene().CreateGameObject("avatar").AddComponent<AvatarAutoBlink>();
  std::vector<float> values;
  auto sub = blink.OnUpdateBlink().Subscribe([&](const AvatarAutoBlink::Blink& b) {
    EXPECT_EQ(b.left, b.right);
    values.push_back(b.left);
  });
  for (int i = 0; i < 12; ++i) blink.Step(1.0f / 60);
  const std::vector<float> expected = {0, 0.222f, 0.444f, 0.667f, 0.889f, 1, 1, 0.778f, 0.556f, 0.333f, 0.111f, 0};
  ASSERT_EQ(values.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(values[i], expected[i], 0.002f) << i;
  // Quiet for at least interval (1.5 s), at most interval x randomness (3.75 s), then the next blink.
  values.clear();
  int quiet = 0;
  while (values.empty() && quiet < 400) {
    blink.Step(1.0f / 60);
    if (values.empty()) ++quiet;
  }
  EXPECT_GE(quiet, 89);
  EXPECT_LE(quiet, 226);
  // Disabled, it publishes nothing; enabled again, it starts a blink at once.
  blink.setEnabled(false);
  values.clear();
  for (int i = 0; i < 300; ++i) blink.Step(1.0f / 60);
  EXPECT_TRUE(values.empty());
  blink.setEnabled(true);
  blink.Step(1.0f / 60);
  EXPECT_EQ(values, std::vector<float>{0});
}

}  // namespace
