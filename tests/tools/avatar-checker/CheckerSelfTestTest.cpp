/*
 * Runs the catalogue self-test on a generated sample catalogue, first as generated, where no
 * finding is allowed, then with a bad unit and a stray file added; the content check runs on a
 * folder that does not exist. The catalogue is generated once and shared by the suite. The first
 * test leaves its damage behind, so a new test that needs the catalogue intact must generate its
 * own.
 */
#include "tools/avatar-checker/CheckerSelfTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "checker/AvatarCheckerSerializer.h"
#include "tests/support/TempFolder.h"
#include "tools/avatar-sample-catalogue/SampleCatalogue.h"

using namespace avs;

namespace {

class CheckerSelfTestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new avs::testing::TempFolder("checker-catalogue");
    auto generated = SampleCatalogue::Generate(folder->path());
    ASSERT_TRUE(generated) << generated.error();
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  static bool Run(std::string& out) {
    std::ostringstream text;
    const bool ok = CheckerSelfTest::Catalogue(folder->path(), text);
    out = text.str();
    return ok;
  }
  static avs::testing::TempFolder* folder;
};

avs::testing::TempFolder* CheckerSelfTestTest::folder = nullptr;

}  // namespace

TEST_F(CheckerSelfTestTest, PassesOnTheSampleCatalogueAndFindsABadUnitAndAStrayFile) {
  std::string out;
  EXPECT_TRUE(Run(out)) << out;
  EXPECT_NE(out.find("Command Test/ Result: "), std::string::npos);
  EXPECT_NE(out.find(", findings: 0"), std::string::npos) << out;

  const auto assetPath = CheckerSelfTest::AssetPath(folder->path());
  AvatarCheckerSerializer asset;
  ASSERT_TRUE(asset.Load(assetPath));
  // Run gets only the folder, so the added unit must be saved to disk to reach it.
  asset.commands[0].units.push_back({"UpdateAllParts", "Head,head_f_1,head_f_1_01.prefab"});
  ASSERT_TRUE(asset.Save(assetPath));
  // The temporary stream closes at the end of the statement, so the file is complete before Run
  // looks.
  std::ofstream(folder->path() / "Android" / "hair_f_0001.bak") << "left over";

  EXPECT_FALSE(Run(out));
  EXPECT_NE(out.find("finding: not match: Head,head_f_1,head_f_1_01.prefab"), std::string::npos) << out;
  EXPECT_NE(out.find("finding: stray file not in the manifest: hair_f_0001.bak"), std::string::npos) << out;
  EXPECT_NE(out.find("Failure: 1"), std::string::npos) << out;
}

TEST_F(CheckerSelfTestTest, ContentCheckWithNoFolderIsAFinding) {
  std::ostringstream out;
  EXPECT_FALSE(CheckerSelfTest::Content(folder->path() / "missing", out));
  EXPECT_NE(out.str().find("finding: no content folder"), std::string::npos);
}
