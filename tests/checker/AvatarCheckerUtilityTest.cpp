/*
 * Checks the checker's helpers on plain values and a temporary folder, with no scene. Part updates
 * are held against the naming patterns, first one by one and then over the whole built-in
 * catalogue, where the counts feed a summary line. The other tests cover the panel text, the
 * layout of a content folder, the catalogue's way through JSON and back, and the choice of a vowel
 * from a number.
 */
#include "checker/AvatarCheckerUtility.h"

#include <gtest/gtest.h>

#include <cmath>

#include "checker/AvatarCheckerSerializer.h"
#include "checker/LipSyncEmulator.h"
#include "tests/support/TempFolder.h"

using namespace avs;

TEST(AvatarCheckerUtilityTest, PartUpdatesAreTestedAgainstTheNamingPatterns) {
  struct Case {
    const char* args;
    // 1 means the text fits the patterns, 2 that it does not. Units that are no part update give 0
    // and are tested separately below.
    int code;
  };
  const Case cases[] = {
      {"Head,head_f_0001,head_f_0001_01.prefab", 1},
      {"Head,head_m_res,head_male.prefab", 1},
      {"Eye,eye_f_0001,eye_f_0001_02.prefab", 1},
      {"Mouth,mouth_m_0002,mouth_m_0002.prefab", 1},
      {"Bottoms,bottoms_f_0001,bottoms_f_0001_01.prefab:Tops,tops_f_0001,tops_f_0001_01.prefab", 1},
      {"Set,setup_c_0001,setup_c_0001_02.prefab", 1},
      {"Accessory,accessory_none_c_0001,none_c_0001_01.prefab,pet", 1},
      // The unescaped "." before "prefab" takes any character, as the pipeline always matched.
      {"Hair,hair_f_0001,hair_f_0001xprefab", 1},
      {"Head,head_x_0001,head_x_0001_01.prefab", 2},       // no such gender letter
      {"Hair,hair_f_001,hair_f_001.prefab", 2},             // three digits
      {"Accessory,accessory_cap_c_0001,accessory_cap_c_0001_01.prefab,eyefront", 2},  // wrong point
      // The built-in glasses example uses the short asset name, which the patterns do not take.
      {"Accessory,accessory_glasses_c_0001,glasses_c_0001_01.prefab,eyefront,#DD1111FF,#FFFFFF00,20", 2},
  };
  for (const auto& c : cases) {
    const auto [code, message] = AvatarCheckerUtility::TestUnit({"UpdateAllParts", c.args});
    EXPECT_EQ(code, c.code) << c.args;
    // Only a mismatch carries a message, and it quotes the whole argument text, including every
    // part of a joined update.
    EXPECT_EQ(message, c.code == 2 ? std::string("not match: ") + c.args : "") << c.args;
  }
  EXPECT_EQ(AvatarCheckerUtility::TestUnit({"SetHairColor", "#604b3c"}).first, 0);
}

TEST(AvatarCheckerUtilityTest, CommandTestCountsOnlyPartUpdates) {
  // Units with code 0, such as the frame-rate and camera commands, stay out of the total, so 14 is
  // 13 matches plus 1 mismatch.
  const auto r = AvatarCheckerUtility::TestCommands(AvatarCheckerSerializer::BuiltIn());
  EXPECT_EQ(r.total, 14u);  // one part update per part kind
  EXPECT_EQ(r.failure, 1u);  // the glasses example
  EXPECT_EQ(AvatarCheckerUtility::Summary("Command", r), "Command Test/ Result: Total: 14, Success: 13, Failure: 1");
}

TEST(AvatarCheckerUtilityTest, PanelTextOfPartUpdatesAndOthers) {
  // One line each for the bundle, the asset without ".prefab" and the attach point, which is cut
  // before ":1".
  EXPECT_EQ(AvatarCheckerUtility::ToPanelString(
                {"UpdateAllParts", "Accessory,accessory_cap_c_0001,accessory_cap_c_0001_01.prefab,headtop:1"}),
            "accessory_cap_c_0001\naccessory_cap_c_0001_01\nheadtop\n");
  // Without an attach point the third line stays but is empty, hence the two line ends in a row.
  EXPECT_EQ(AvatarCheckerUtility::ToPanelString({"UpdateAllParts", "Hair,hair_f_0001,hair_f_0001.prefab"}),
            "hair_f_0001\nhair_f_0001\n\n");
  // Other commands show method and argument, with no line end after the last.
  EXPECT_EQ(AvatarCheckerUtility::ToPanelString({"SetGender", "male"}), "SetGender\nmale");
}

TEST(AvatarCheckerUtilityTest, FolderCheckFindsMisplacedFilesAndCountsEveryFolder) {
  avs::testing::TempFolder root("checker-content");
  // Makes the parent folders first, then writes a one-letter file. Even the .png files hold just
  // "x", since the check goes by names and places and not by content.
  const auto put = [&root](const std::string& relative) {
    std::filesystem::create_directories((root.path() / relative).parent_path());
    root.Write(relative, "x");
  };
  put("Models/Hair/hair_f_0001/Materials/hair.mat");
  put("Models/Hair/hair_f_0001/Textures/hair.png");
  // The .meta file beside the texture must not count as a wrong file, or the hair folder would not
  // be the one success.
  put("Models/Hair/hair_f_0001/Textures/hair.png.meta");
  put("Models/Hair/hair_f_0001/Prefabs/hair_f_0001.prefab");
  put("Models/Head/head_f_0001/Materials/head.mat");
  put("Models/Head/head_f_0001/Materials/head.png");        // a texture among the materials
  put("Models/Eye/eye_f_0001/Pictures/eye.png");            // textures in a wrongly named folder
  put("Models/Avatar/avatar_f_model/Anything/file.bin");    // not a clothe category: visited only
  const auto r = AvatarCheckerUtility::TestDirectoriesAndFiles(root.path());
  // Hair, Head, Eye and Avatar make 4. Success and failure add up to only 3, because the Avatar
  // folder is visited but not judged.
  EXPECT_EQ(r.total, 4u);
  EXPECT_EQ(r.success, 1u);
  ASSERT_EQ(r.failure, 2u);
  // The Eye message comes before the Head one, although the Head files were written first.
  EXPECT_NE(r.messages[0].find("incorrect texture directory: directory name is incorrect > Pictures"), std::string::npos);
  EXPECT_NE(r.messages[1].find("incorrect material directory: incorrect file is found > .png"), std::string::npos);
  // A root that does not exist gives an empty result and no exception.
  EXPECT_EQ(AvatarCheckerUtility::TestDirectoriesAndFiles(root / "nothing").total, 0u);
}

TEST(AvatarCheckerUtilityTest, CatalogueAssetRoundTripsAndRejectsUnknownKinds) {
  AvatarCheckerSerializer asset;
  asset.commands = AvatarCheckerSerializer::BuiltIn();
  // A second object does the reading, so what is compared below can only have come from the JSON
  // text.
  AvatarCheckerSerializer read;
  auto parsed = read.FromJson(asset.ToJson());
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_EQ(read.commands.size(), asset.commands.size());
  for (size_t i = 0; i < read.commands.size(); ++i) {
    EXPECT_EQ(read.commands[i].type, asset.commands[i].type);
    EXPECT_EQ(read.commands[i].units, asset.commands[i].units);
  }
  const struct {
    std::string text;
    const char* error;
  } bad[] = {
      {"", "the catalogue asset is not an object with a \"commands\" list"},
      {"[]", "the catalogue asset is not an object with a \"commands\" list"},
      // Nesting beyond the JSON limits is refused before it is walked.
      {R"({"commands": )" + std::string(100, '[') + std::string(100, ']') + "}",
       "the catalogue asset is not an object with a \"commands\" list"},
      {R"({"commands": [{"type": "Wings"}]})", "unknown command type \"Wings\""},
      {R"({"commands": [{"type": "Head", "units": [{}]}]})", "a unit of Head has no method"},
  };
  // The reader still holds the good catalogue from above. Each refusal must name its reason and
  // leave that catalogue in place, which the size check at the end of the loop shows.
  for (const auto& c : bad) {
    auto refused = read.FromJson(c.text);
    EXPECT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error(), c.error) << c.text;
    EXPECT_EQ(read.commands.size(), asset.commands.size()) << c.text;
  }
}

TEST(AvatarCheckerUtilityTest, LipSyncVowelStaysInsideTheList) {
  // STREQ compares the characters; plain equality on C strings would compare addresses.
  EXPECT_STREQ(LipSyncEmulator::Vowel(0.0f), "a");
  EXPECT_STREQ(LipSyncEmulator::Vowel(0.5f), "u");
  EXPECT_STREQ(LipSyncEmulator::Vowel(1.0f), "o");   // entry 6, the last
  EXPECT_STREQ(LipSyncEmulator::Vowel(1.4f), "o");   // beyond the list: its last entry
  EXPECT_STREQ(LipSyncEmulator::Vowel(-0.3f), "a");  // below: the first
  // NaN compares false with every bound, so an ordinary range check would let it through to the
  // index; it must give the first entry.
  EXPECT_STREQ(LipSyncEmulator::Vowel(std::nanf("")), "a");
}
