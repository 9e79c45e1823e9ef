/*
 * Sends live-input commands by name to the scene's manager object and checks what the message
 * handler publishes. The fixture subscribes before any test body runs and copies each item into
 * vectors. The tests compare these straight after the calls, with no frame stepped, so an item has
 * to be delivered inside the call that caused it.
 */
#include "tests/support/SceneFixture.h"

#include <optional>

using namespace avs;
using avs::testing::SceneFixture;

namespace {

class LiveInputTest : public SceneFixture {
 protected:
  LiveInputTest() {
    AvatarMessageHandler* handler = manager.gameObject().GetComponent<AvatarMessageHandler>();
    subs.push_back(handler->OnUpdateEyeOpen().Subscribe([this](const auto& e) { eyes.push_back({e.left, e.right}); }));
    subs.push_back(handler->OnUpdateMouthWeight().Subscribe(
        [this](const auto& m) { mouths.push_back({std::string(m.key), m.value}); }));
    // The text arrives as a view, so it is copied into a string that outlives the callback.
    subs.push_back(handler->OnUpdateAnimationTrigger().Subscribe(
        [this](const std::string_view& t) { triggers.push_back(std::string(t)); }));
  }
  std::vector<std::pair<float, float>> eyes;
  std::vector<std::pair<std::string, float>> mouths;
  std::vector<std::string> triggers;
  // Declared last, so it is destroyed before the vectors that the callbacks write to.
  std::vector<engine::Subscription> subs;
};

}  // namespace

TEST_F(LiveInputTest, EachMessagePublishesOneItemAtOnce) {
  Call("SetEyeSync", "0.25");
  Call("SetEyeSync", "0.5, 0.75");
  Call("SetMouthWeight_A", "0.5");
  Call("SetMouthWeight_O", " 1 ");
  // Takes no argument and arrives as key "x" with weight 0.
  Call("SetMouthClose");
  Call("SetAnimationTrigger", "wave;1");
  EXPECT_EQ(eyes, (std::vector<std::pair<float, float>>{{0.25f, 0.25f}, {0.5f, 0.75f}}));
  EXPECT_EQ(mouths, (std::vector<std::pair<std::string, float>>{{"a", 0.5f}, {"o", 1.f}, {"x", 0.f}}));
  EXPECT_EQ(triggers, std::vector<std::string>{"wave;1"});
  EXPECT_TRUE(lines().empty());
}

TEST_F(LiveInputTest, NumbersThatAreNotFiniteOrNotNumbersAreRejected) {
  for (const char* bad : {"NaN", "inf", "-Infinity", "1e999", "abc", ""}) {
    log.Clear();
    Call("SetMouthWeight_U", bad);
    Call("SetEyeSync", bad);
    Call("SetEyeSync", std::string("0.5,") + bad);
    // One error per call, counted afresh for each text. The third call shows that a valid left
    // value does not get through when the right one is bad.
    EXPECT_EQ(log.Count(engine::LogType::Error), 3u) << bad;
  }
  EXPECT_TRUE(eyes.empty());
  EXPECT_TRUE(mouths.empty());
}
