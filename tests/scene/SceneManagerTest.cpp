/*
 * Checks the scene manager's host commands through the two things they leave behind: the callback
 * lines recorded by the bridge and the captured log. Each test gets a freshly built scene, sends
 * commands by name and compares whole lines. The log level, the verbose switch and the bundle log
 * mode are read through statics, so the tests that change them finish at level 1.
 */
#include "engine/text/Text.h"
#include "tests/support/SceneFixture.h"

#include "common/Log.h"
#include "common/Verbose.h"

using namespace avs;
using avs::testing::SceneFixture;

TEST_F(SceneFixture, StartUpSetsLogLevelOneAndScansAFreshScene) {
  EXPECT_EQ(Log::Level(), 1);
  EXPECT_FALSE(Verbose::use);
  Call("Scan");
  EXPECT_EQ(lines(), std::vector<std::string>{"Info;AvatarSceneManager;Scan;Scan;slots:1,exists:0,actives:0"});
}

TEST_F(SceneFixture, EchoSendsTheTextUnescapedAsArgsAndMsg) {
  Call("Echo", "a;b:c,d");
  Call("Echo");
  // The last two fields are the argument and the message. Separators inside the text stay as they
  // are, so such a line cannot be split back on ";". Without an argument both fields are empty,
  // which leaves "Echo;;".
  EXPECT_EQ(lines(), (std::vector<std::string>{"Info;AvatarSceneManager;Echo;a;b:c,d;a;b:c,d",
                                               "Info;AvatarSceneManager;Echo;;"}));
}

TEST_F(SceneFixture, FpsReadsZeroBeforeHalfASecondAndAboutSixtyAfter) {
  // 20 frames of 1/60 s make a third of a second, so no rate is ready yet; the 40 further frames
  // bring the total to one second.
  Frames(20);
  Call("Fps");
  Frames(40);
  Call("Fps");
  // Fatal, because the checks below index both lines.
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0], "Info;AvatarSceneManager;Fps;Fps;0");
  const std::string msg = lines()[1].substr(lines()[1].rfind(';') + 1);
  EXPECT_NEAR(engine::text::ParseDouble(msg).value_or(0), 60.0, 0.01);  // independent of the locale
}

TEST_F(SceneFixture, OptionStringSwitchesTheLogLevel) {
  struct Case {
    const char* option;
    int level;
    bool verbose;
    Log::BundleLogMode bundle;
  } cases[] = {
      {"logLevel:2", 2, true, Log::BundleLogMode::All},
      {"logLevel:0", 0, false, Log::BundleLogMode::JustErrors},
      {"logLevel:5", 5, false, Log::BundleLogMode::JustErrors},  // stored, switches unchanged
      {"LOGLEVEL:2", 2, true, Log::BundleLogMode::All},
      {"logLevel:0;vSyncCount:2;blendWeights:4", 0, false, Log::BundleLogMode::JustErrors},
      {"logLevel:2;vSync", 0, false, Log::BundleLogMode::JustErrors},  // item without ":": nothing published
      {"logLevel:two", 0, false, Log::BundleLogMode::JustErrors},
      {"logLevel:1", 1, false, Log::BundleLogMode::All},
  };
  // The rows share one scene and run in order, each starting from what the row before left.
  // "logLevel:5" keeps the switches set by level 0, and the rejected "logLevel:2;vSync" and
  // "logLevel:two" still show level 0. Moving a row can change what its neighbours must expect.
  for (const auto& c : cases) {
    Call("InitOption", c.option);
    EXPECT_EQ(Log::Level(), c.level) << c.option;
    EXPECT_EQ(Verbose::use, c.verbose) << c.option;
    EXPECT_EQ(Log::bundleLogMode(), c.bundle) << c.option;
  }
  EXPECT_TRUE(lines().empty());
}

TEST_F(SceneFixture, VerboseLinesAppearOnlyAtLevelTwo) {
  Call("InitOption", "logLevel:2");
  Verbose::Log("obj", "tag", "message");
  EXPECT_TRUE(log.Contains("Verbose>> obj: tag > message"));
  log.Clear();
  Call("InitOption", "logLevel:0");
  Verbose::Log("obj", "tag", "message");
  EXPECT_FALSE(log.Contains("Verbose>>"));
  // Puts back level 1, the value the start-up test expects.
  Call("InitOption", "logLevel:1");
}

TEST_F(SceneFixture, UnknownCommandsReachNothing) {
  Call("Start");        // a method of the component, not a host command
  Call("NoSuchThing");
  EXPECT_TRUE(lines().empty());
  // One logged error for each of the two calls, and no line to the host.
  EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
}
