/*
 * Runs the checker inside a small scene with its built-in catalogue and looks at what comes out:
 * callback lines from the scene manager, logged errors, filtered units, or calls recorded by a spy
 * object. Commands take one of two paths, a direct call by object name or a request queue that
 * needs frames to pass before the result can be seen. The emulators work per frame as well, so
 * those tests advance the player between switching and checking.
 */
#include "checker/AvatarChecker.h"

#include "checker/AvatarCheckerSerializer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "scene/ApiHandler.h"
#include "tests/support/SceneFixture.h"

using namespace avs;
using avs::testing::SceneFixture;

namespace {

// Records the live-input and tracking commands an emulator sends, in order.
class CommandSpy final : public engine::Behaviour {
 public:
  // Name and argument share one string, so a single comparison checks the command, its argument
  // and its place in the order.
  std::vector<std::string> calls;
  void Tracker(std::string_view a) { calls.push_back("SetTrackerActive " + std::string(a)); }
  void Gaze(std::string_view a) { calls.push_back("SetGaze " + std::string(a)); }
  void Target(std::string_view a) { calls.push_back("SetTrackerTarget " + std::string(a)); }
  void Mouth(std::string_view a) { calls.push_back("SetMouthFigure " + std::string(a)); }
  static const engine::CommandTable& Commands() {
    // Built once on first use and shared by all instances. Senders use the names given here, which
    // differ from the method names: "SetGaze" runs Gaze.
    static const engine::CommandTable table = engine::CommandTable()
                                                  .Add("SetTrackerActive", &CommandSpy::Tracker)
                                                  .Add("SetGaze", &CommandSpy::Gaze)
                                                  .Add("SetTrackerTarget", &CommandSpy::Target)
                                                  .Add("SetMouthFigure", &CommandSpy::Mouth);
    return table;
  }
  const engine::CommandTable* commands() const override { return &Commands(); }
};

class AvatarCheckerTest : public SceneFixture {
 protected:
  // The base fixture has built the player by the time this reference is bound. The catalogue is
  // filled before StartPending, so it is in place when the component starts.
  AvatarCheckerTest() : checker(player.scene().CreateGameObject("AvatarChecker").AddComponent<AvatarChecker>()) {
    checker.catalogue = AvatarCheckerSerializer::BuiltIn();
    player.scene().StartPending();
  }
  // The type's number is used as the index, so the catalogue must keep its entries in enum order.
  // A unit index past the end throws from at().
  const CommandUnit& Unit(ActionType type, size_t i = 0) {
    return checker.catalogue[static_cast<size_t>(type)].units.at(i);
  }
  AvatarChecker& checker;
};

}  // namespace

TEST_F(AvatarCheckerTest, CommandsReachTheSceneByNameAndThroughTheRequestQueue) {
  checker.ExecCommand(ActionType::Fps, Unit(ActionType::Fps));
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0].rfind("Info;AvatarSceneManager;Fps;", 0), 0u) << lines()[0];
  // From here the command is queued instead of called directly: the first one answered without a
  // frame, this one is checked after two.
  checker.useApiHandler = true;
  checker.ExecCommand(ActionType::Fps, Unit(ActionType::Fps));
  Frames(2);
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[1].rfind("Info;AvatarSceneManager;Fps;", 0), 0u) << lines()[1];
  // The tool's own actions are commands of its object, so a queued request reaches them too.
  EXPECT_EQ(Unit(ActionType::CameraDolly, 1).args, "0.75");
  EXPECT_EQ(Unit(ActionType::EyeFigure, 10).args, "1.0, 1.0");
  checker.ExecCommand(ActionType::DevGenderFilter, {"GenderFilter", "Number-One"});
  Frames(2);
  EXPECT_EQ(checker.numberFilter, 1);
}

TEST_F(AvatarCheckerTest, CommandsWithoutAReceiverShowAsUnavailable) {
  EXPECT_TRUE(checker.IsAvailable(ActionType::Head, Unit(ActionType::Head)));
  EXPECT_TRUE(checker.IsAvailable(ActionType::Lipsync, Unit(ActionType::Lipsync)));
  EXPECT_TRUE(checker.IsAvailable(ActionType::DevSituations, Unit(ActionType::DevSituations)));
  // Availability hangs on the method name: the type is a real one, but nothing receives
  // SaveAvatarAsPicture.
  EXPECT_FALSE(checker.IsAvailable(ActionType::SaveVrm, {"SaveAvatarAsPicture", "x"}));
  EXPECT_TRUE(checker.IsAvailable(ActionType::DevPvm, Unit(ActionType::DevPvm)));
  // Same type as the line above; the longer name must not pass for OperatePvm.
  EXPECT_FALSE(checker.IsAvailable(ActionType::DevPvm, {"OperatePvmTwice", "x"}));
  EXPECT_FALSE(checker.IsAvailable(ActionType::ManagerMax, {"x", ""}));
}

TEST_F(AvatarCheckerTest, FiltersKeepTheChosenGenderAndFirstVariants) {
  // Holds the Head units, despite its name. It is a reference, so the assignment below replaces
  // the checker's own list.
  auto& hair = checker.catalogue[static_cast<size_t>(ActionType::Head)].units;
  hair = {{"UpdateAllParts", "Head,head_f_0001,head_f_0001_01.prefab"},
          {"UpdateAllParts", "Head,head_f_0001,head_f_0001_02.prefab"},
          {"UpdateAllParts", "Head,head_m_0001,head_m_0001_01.prefab"},
          {"UpdateAllParts", "Head,head_c_0001,head_c_0001.prefab"}};
  checker.GenderFilter("GENDER-MALE");
  // Adds to the gender filter and does not replace it: by itself it would also keep
  // head_f_0001_01, making three units. The male filter drops both head_f units and lets head_m
  // and the common head_c through.
  checker.GenderFilter("number-one");
  const auto units = checker.FilteredUnits(ActionType::Head);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].args, "Head,head_m_0001,head_m_0001_01.prefab");
  EXPECT_EQ(units[1].args, "Head,head_c_0001,head_c_0001.prefab");  // three pieces: always kept
}

TEST_F(AvatarCheckerTest, EmulatorsSendWhatTheHostSends) {
  auto& spy = player.scene().CreateGameObject("Spy").AddComponent<CommandSpy>();
  // The emulators look up their receiver by this name, so their commands now go to the spy.
  checker.managerName = "Spy";
  checker.SetEmulator("FaceTrack:true");
  checker.SetEmulator("LipSync:true");
  Frames(3);
  checker.SetEmulator("LipSync:false");
  checker.SetEmulator("FaceTrack:false");
  Frames(2);
  const auto& c = spy.calls;
  // Guards the fixed indexes below, which would otherwise read past the end of a short list.
  ASSERT_GE(c.size(), 10u);
  EXPECT_EQ(c[0], "SetTrackerActive false");  // built: the off state once
  EXPECT_EQ(c[2], "SetTrackerActive true");
  EXPECT_EQ(c[3], "SetGaze true");
  EXPECT_EQ(c[4].rfind("SetTrackerTarget ", 0), 0u);  // the first pose goes out at once
  EXPECT_EQ(c[5], "SetMouthFigure x,0");
  size_t targets = 0, mouths = 0;
  for (const auto& call : c) {
    targets += call.rfind("SetTrackerTarget pos:", 0) == 0 && call.find(";ang:") != std::string::npos;
    // Leaves out the "x,0" sent at switching on and off, so only figures sent in between count.
    mouths += call.rfind("SetMouthFigure ", 0) == 0 && call != "SetMouthFigure x,0";
  }
  EXPECT_GE(targets, 3u);  // one a frame while on
  EXPECT_GE(mouths, 3u);
  // Lip sync went off before face tracking, so its closing figure is third from the end and the
  // gaze command last. The two frames run since then added nothing.
  EXPECT_EQ(c[c.size() - 3], "SetMouthFigure x,0");
  EXPECT_EQ(c.back(), "SetGaze false");
  // The same texts are accepted by the scene manager itself.
  checker.managerName = SceneSetup::kManagerName;
  // The spy takes any text. The real manager would log an error for a pose it cannot read, so an
  // empty error log shows the format fits.
  checker.SetEmulator("FaceTrack:true");
  Frames(3);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

TEST_F(AvatarCheckerTest, BadDeveloperArgumentsAreLoggedAndIgnored) {
  for (const char* text : {"", "7.00. Nothing", "x.y", "-1.00"}) checker.TestSituations(text);
  checker.SetAvatarIndex("9");
  checker.SetEmulator("Wings:true");
  checker.RandomAvatar("5");
  Frames(2);
  // Four situation texts, one avatar index, one emulator name and one series number: 4 + 1 + 1 + 1
  // = 7.
  EXPECT_EQ(log.Count(engine::LogType::Error), 7u);
  EXPECT_TRUE(lines().empty());
}
