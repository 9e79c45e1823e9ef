/*
 * Checks how a description text becomes an AvatarUpdateCommand and how that command is executed.
 * ";" separates segments, ":" separates the elements of a parts segment and "," the fields of an
 * element, while a setter is written as name:argument. Parsing reserves tickets from a loader
 * manager shared by the whole process, so a command that is parsed but not executed has to give
 * them back through ReleaseTickets. Several tests therefore compare the reserved count with the
 * one they started from.
 */
#include <gtest/gtest.h>

#include "assets/OrderableLoaderManager.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "scene/AvatarUpdateController.h"

using namespace avs;
using Type = AvatarUpdateCommand::Type;

namespace {

const char* kSetters[] = {"Key", "SetHairColor", "SetSkinColor", "SetBoneScale", "SetBustScale", "SetPersona", "SetEmotion",
                          "SetGender", "SetPlay", "SetGaze", "SetTrackerActive", "SetAvatarActive", "SetMimic"};

const std::string kExample =
    "avatar_f_model,Avatar.prefab;Mouth,mouth_f_0001,mouth_f_0001_01.prefab:Head,head_f_0001,head_f_0001_01.prefab:"
    "Tops,tops_f_0002,tops_f_0002_01.prefab:Bottoms,bottoms_f_0002,bottoms_f_0002_01.prefab:"
    "Body,body_f_0001,body_f_0001_01.prefab:Eye,eye_f_0001_01,eye_f_0001_01_01.prefab:"
    "Hair,hair_f_0002,hair_f_0002.prefab;SetBoneScale:f_Small;SetGender:Female;SetAvatarActive:false";

class DescriptionParserTest : public ::testing::Test {
 protected:
  DescriptionParserTest() : controller(scene.CreateGameObject("manager").AddComponent<AvatarUpdateController>()) {
    std::vector<std::pair<std::string, AvatarUpdateController::Setter>> map;
    for (const char* name : kSetters)
      map.emplace_back(name, [this, name = std::string(name)](std::string_view arg) -> engine::Result<void> {
        // Recorded before the refusal, so a failing setter shows up in `calls` as well.
        calls.push_back(name + "(" + std::string(arg) + ")");
        if (arg == "bad") return engine::Fail("refused");
        return {};
      });
    // Notes how many parts it was given and reports completion at once, without loading anything.
    controller.Build(map, [this](const AvatarUpdateCommand& c, auto done, auto) {
      partsHandled = c.parts->size();
      done();
    });
  }
  AvatarUpdateCommand Parse(const std::string& text, Type type = Type::UpdateParts) {
    auto c = controller.ParseCommand(text, type, 0);
    EXPECT_TRUE(c) << c.error();
    // A failed parse gives an empty command, so the test goes on to its other checks.
    return c ? *c : AvatarUpdateCommand{};
  }
  std::vector<std::string> Headers(const AvatarUpdateCommand& c) {
    std::vector<std::string> out;
    // A command without a parts segment and one with an empty segment both give an empty list
    // here; tests that care about the difference look at `parts` itself.
    if (c.parts)
      for (const auto& p : *c.parts) out.push_back(p.header + "," + p.bundle + "," + p.prefab);
    return out;
  }

  engine::Debug::Capture log;
  // The constructor creates the controller inside this scene, and members are initialised in order
  // of declaration, so the scene has to stay above the reference.
  engine::Scene scene;
  AvatarUpdateController& controller;
  std::vector<std::string> calls;
  size_t partsHandled = 0;
};

}  // namespace

TEST_F(DescriptionParserTest, TheLoadFormExample) {
  const AvatarUpdateCommand c = Parse(kExample, Type::LoadAvatar);
  EXPECT_EQ(c.assetPath, "avatar_f_model");
  EXPECT_EQ(c.assetName, "Avatar.prefab");
  // The names are not passed on as written. The Mouth prefab loses its _01, the Eye bundle and
  // prefab lose one _01 each, and tops_f_0002 and bottoms_f_0002 both come out as the Set
  // Setup_f_0003, which is why it appears twice. The number of parts still matches the text.
  EXPECT_EQ(Headers(c), (std::vector<std::string>{
                            "Mouth,mouth_f_0001,mouth_f_0001.prefab", "Head,head_f_0001,head_f_0001_01.prefab",
                            "Set,Setup_f_0003,Setup_f_0003_01.prefab", "Set,Setup_f_0003,Setup_f_0003_01.prefab",
                            "Body,body_f_0001,body_f_0001_01.prefab", "Eye,eye_f_0001,eye_f_0001_01.prefab",
                            "Hair,hair_f_0002,hair_f_0002.prefab"}));
  ASSERT_EQ(c.units.size(), 3u);
  // Method names are lowered for lookup, while arguments keep their case.
  EXPECT_EQ(c.units[0].method, "setbonescale");
  EXPECT_EQ(c.units[0].args, "f_Small");
  // Tickets: the model's first, then one per part in text order.
  for (size_t i = 0; i < c.parts->size(); ++i) EXPECT_EQ((*c.parts)[i].order, c.order + 1 + static_cast<int>(i));
  c.ReleaseTickets();
}

TEST_F(DescriptionParserTest, SegmentRules) {
  struct Case {
    const char* text;
    std::vector<std::string> units;  // method(args)
    // No value means the text had no parts segment at all; 0 means it had one that was empty. In
    // the trailing ";" case the empty last segment replaces the Hair segment before it, which
    // gives 0 and not 1.
    std::optional<size_t> parts;
  } cases[] = {
      {"SetGender:Male", {"setgender(Male)"}, std::nullopt},
      {"setgender:Male;SETPLAY:Stand", {"setgender(Male)", "setplay(Stand)"}, std::nullopt},
      {"SetGaze", {"setgaze(SetGaze)"}, std::nullopt},                       // no ":": its own text
      {"SetHairColor:a:b:ff0000 ", {"sethaircolor(ff0000 )"}, std::nullopt},  // the last piece, spaces kept
      {"Hair,hair_f_0001,hair_f_0001.prefab;", {}, 0},                       // trailing ";": empty parts
      {"Hair,hair_f_0001,hair_f_0001.prefab:sign#abc:Body,body_f_0001", {}, 1},  // short elements dropped
      {"Hair,h,h.prefab;Body,body_f_0001,body_f_0001_01.prefab:Nose,n,n.prefab", {}, 2},  // the last wins
      {"Unknown,x,x.prefab,opt1,opt2", {}, 1},
  };
  for (const auto& c : cases) {
    const AvatarUpdateCommand cmd = Parse(c.text);
    std::vector<std::string> units;
    for (const auto& u : cmd.units) units.push_back(u.method + "(" + u.args + ")");
    EXPECT_EQ(units, c.units) << c.text;
    EXPECT_EQ(cmd.parts ? std::optional<size_t>(cmd.parts->size()) : std::nullopt, c.parts) << c.text;
    cmd.ReleaseTickets();
  }
  const AvatarUpdateCommand options = Parse("Accessory,accessory_cap_c_0001,accessory_cap_c_0001_01.prefab,HeadTop,x");
  // Fields after the prefab are kept in order as options.
  EXPECT_EQ((*options.parts)[0].option, (std::vector<std::string>{"HeadTop", "x"}));
  options.ReleaseTickets();
}

TEST_F(DescriptionParserTest, ReplacedAndFailedParsesGiveTheirTicketsBack) {
  auto& tickets = OrderableLoaderManager::Instance();
  // Counts are compared with this starting value, since the manager is shared and need not be
  // empty.
  const size_t before = tickets.reservedCount();
  const AvatarUpdateCommand twice = Parse("Hair,h,h.prefab:Body,b,b.prefab;Nose,n,n.prefab");
  // Two tickets were taken for Hair and Body and given back when the second segment replaced them;
  // only the one for Nose is left.
  EXPECT_EQ(tickets.reservedCount(), before + 1);  // the first segment's two were released
  twice.ReleaseTickets();
  const auto refused =
      controller.ParseCommand("m,M.prefab;Hair,h,h.prefab:Tops,tops_f,tops_f_0001.prefab", Type::LoadAvatar, 0);
  EXPECT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
  // A refused parse returns no command to release, so the parser itself has to give back what it
  // had reserved, the model's ticket included.
  EXPECT_EQ(tickets.reservedCount(), before);
}

TEST_F(DescriptionParserTest, PartElementsAreBoundedBeforeAnyTakesATicket) {
  // Joins n equal elements with ":" between them and none in front, so the text has exactly n
  // elements.
  auto elements = [](size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += std::string(i ? ":" : "") + "Hair,hair_f_0001,hair_f_0001.prefab";
    return text;
  };
  auto& tickets = OrderableLoaderManager::Instance();
  const size_t before = tickets.reservedCount();
  // 64 is the largest number accepted, and its tickets stay reserved while the refusals below are
  // checked against them.
  AvatarUpdateCommand accepted = Parse(elements(64));
  EXPECT_EQ(accepted.parts->size(), 64u);
  EXPECT_EQ(tickets.reservedCount(), before + 64);
  // 65 is the first number refused. The huge one has to be refused in the same way, with its full
  // count in the message.
  for (size_t n : {65, 200000}) {
    for (Type type : {Type::UpdateParts, Type::LoadAvatar}) {
      const std::string text = type == Type::LoadAvatar ? "avatar_f_model,Avatar.prefab;" + elements(n) : elements(n);
      const auto refused = controller.ParseCommand(text, type, 0);
      EXPECT_FALSE(refused) << n;
      // The model segment of the load form is not counted, so both forms report the same n.
      EXPECT_EQ(refused.error(), "the description has " + std::to_string(n) + " part elements, more than 64");
    }
  }
  EXPECT_EQ(tickets.reservedCount(), before + 64);  // refused descriptions took no tickets
  accepted.ReleaseTickets();
  EXPECT_EQ(tickets.reservedCount(), before);
}

TEST_F(DescriptionParserTest, ExecutionRunsSettersThenPartsAndStopsAtAFailingSetter) {
  std::vector<std::string> results;
  auto run = [&](const std::string& text) {
    const AvatarUpdateCommand c = Parse(text);
    controller.ExecuteCommand(c, [&] { results.push_back("complete"); },
                              [&](const std::string& e) { results.push_back("error:" + e); });
  };
  run("SetGender:Male");
  // With no parts segment the parts handler is not called, yet the command still completes.
  EXPECT_EQ(partsHandled, 0u);
  run("SetGender:Female;Hair,h,h.prefab;SetPlay:Stand");
  EXPECT_EQ(partsHandled, 1u);
  // Setters run in text order. They appear under their registered spelling because each one
  // records the name it was built with, not the lowered method name of the unit.
  EXPECT_EQ(calls, (std::vector<std::string>{"SetGender(Male)", "SetGender(Female)", "SetPlay(Stand)"}));
  calls.clear();
  // Taken after the runs above, so that the last check covers only the failing command.
  const size_t before = OrderableLoaderManager::Instance().reservedCount();
  run("SetPlay:bad;Hair,h,h.prefab;SetGender:Male");
  // The failing setter ends the command: neither the parts nor the later SetGender may run, and
  // the error callback is called instead of the completion.
  EXPECT_EQ(calls, std::vector<std::string>{"SetPlay(bad)"});
  EXPECT_EQ(results, (std::vector<std::string>{"complete", "complete", "error:refused"}));
  EXPECT_EQ(OrderableLoaderManager::Instance().reservedCount(), before);  // the part ticket went back
}
