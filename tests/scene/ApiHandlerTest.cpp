/*
 * Sends JSON requests to the Api object and checks the result lines or logged errors that follow.
 * A request without flags runs inside the call; flags hold it back until a later frame or until
 * the current avatar is visible, so those tests step frames before reading lines().
 */
#include "tests/support/SceneFixture.h"

#include "engine/core/Scene.h"

using namespace avs;
using avs::testing::SceneFixture;

namespace {

class ApiHandlerTest : public SceneFixture {
 protected:
  void Request(const std::string& json) {
    engine::SendMessage(*player.scene().Find(SceneSetup::kApiName), "Request", json);
  }
  // Puts an avatar object into the current slot, hidden or shown.
  Avatar& PlaceAvatar(bool active) {
    engine::GameObject& go = player.scene().CreateGameObject("model");
    Avatar& avatar = go.AddComponent<Avatar>();
    manager.avatar()->currentSlot()->SetAvatar(&avatar);
    go.SetActive(active);
    return avatar;
  }
};

// Left without its closing brace, so that each test can append its flags before closing the
// object.
const std::string kEcho = R"({"gameObject":"AvatarSceneManager","method":"Echo","message":"hi")";

}  // namespace

TEST_F(ApiHandlerTest, WithoutFlagsTheCommandRunsInsideTheCall) {
  Request(kEcho + "}");
  EXPECT_EQ(lines(), std::vector<std::string>{"Info;AvatarSceneManager;Echo;hi;hi"});
}

TEST_F(ApiHandlerTest, EmptyMessageCallsWithoutArgument) {
  Request(R"({"gameObject":"AvatarSceneManager","method":"Scan","message":""})");
  // Here the message field is absent instead of empty; both have to lead to a call without an
  // argument.
  Request(R"({"gameObject":"AvatarSceneManager","method":"Fps"})");
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0], "Info;AvatarSceneManager;Scan;Scan;slots:1,exists:0,actives:0");
}

TEST_F(ApiHandlerTest, YieldAndLazyAssetFlagsRunNoEarlierThanTheNextFrame) {
  Request(kEcho + R"(,"execOnYieldNull":true,"requireLazyAsset":true})");
  EXPECT_TRUE(lines().empty());
  Frames(1);
  EXPECT_EQ(lines().size(), 1u);
}

TEST_F(ApiHandlerTest, RequireAvatarWaitsForAVisibleCurrentAvatar) {
  Request(kEcho + R"(,"requireAvatar":true})");
  Frames(3);
  EXPECT_TRUE(lines().empty());
  Avatar& avatar = PlaceAvatar(false);
  Frames(3);
  EXPECT_TRUE(lines().empty());  // present but hidden
  avatar.gameObject().SetActive(true);
  Frames(1);
  EXPECT_EQ(lines().size(), 1u);
  // Further frames show that a request which has waited runs once and is then forgotten.
  Frames(3);
  EXPECT_EQ(lines().size(), 1u);
}

TEST_F(ApiHandlerTest, BadRequestsAreLoggedAndDropped) {
  const char* cases[] = {
      "not json",
      "[1,2,3]",
      R"({"gameObject":"Nobody","method":"Echo","message":"x"})",
      R"({"gameObject":"AvatarSceneManager","method":"Nope","message":"x"})",
      R"({"gameObject":"AvatarSceneManager","method":"Start"})",  // not a host command
      R"({"gameObject":"AvatarSceneManager","method":"Echo","message":5})",
  };
  for (const char* json : cases) {
    // Cleared for each case, so exactly one error has to come from this request alone.
    log.Clear();
    Request(json);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u) << json;
  }
  // Gives a wrongly deferred command time to show up.
  Frames(2);
  EXPECT_TRUE(lines().empty());
}

TEST_F(ApiHandlerTest, RequestsCanReachTheApiObjectAndTheLiveInputHandler) {
  // The inner quotes are escaped because this request travels as a string value inside the outer
  // one; parsing the outer request removes one level.
  const std::string inner = R"({\"gameObject\":\"AvatarSceneManager\",\"method\":\"Echo\",\"message\":\"nested\"})";
  Request(R"({"gameObject":"Api","method":"Request","message":")" + inner + "\"}");
  EXPECT_EQ(lines(), std::vector<std::string>{"Info;AvatarSceneManager;Echo;nested;nested"});
}
