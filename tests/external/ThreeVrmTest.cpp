// three-vrm (npm, run in Node.js; installed by scripts/setup for the spring-bone benchmark) loads every
// VRM file SaveAvatarAsVrm writes for the sample outfits and finds in it what the project wrote: the
// humanoid bones, the blend-shape groups with their binds, the spring bones and colliders, the toon
// materials with their textures, and the meta (tests/external/three_vrm_check.mjs compares).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/gltf/GlbReader.h"
#include "engine/gltf/VrmExtension.h"
#include "tests/support/CatalogueFixture.h"

namespace avs {
namespace {

namespace fs = std::filesystem;

// The demo's two outfits, put on after the example avatar's own.
const char* const kOutfits[] = {
    "Hair,hair_f_0001,hair_f_0001.prefab:Tops,tops_f_0003,tops_f_0003_01.prefab:Bottoms,bottoms_f_0004,bottoms_f_0004_"
    "02.prefab:Shoes,shoes_f_0002,shoes_f_0002_01.prefab:Socks,socks_f_0001,socks_f_0001_01.prefab:Accessory,"
    "accessory_cap_c_0002,accessory_cap_c_0002_01.prefab,headtop:Accessory,accessory_glasses_c_0001,accessory_glasses_"
    "c_0001_01.prefab,eyefront:Accessory,accessory_neck_c_0001,accessory_neck_c_0001_01.prefab,neckorigin:Accessory,"
    "accessory_wings_c_0002,accessory_wings_c_0002_01.prefab,spineback:Accessory,accessory_pet_c_0001,accessory_pet_c_"
    "0001_01.prefab,pet;SetHairColor:3c5a96;SetSkinColor:DEB38F;SetBoneScale:f_Medium",
    "Set,setup_f_0002,setup_f_0002_02.prefab:Hair,hair_f_0002,hair_f_0002.prefab:Accessory,accessory_cap_c_0001,"
    "accessory_cap_c_0001_01.prefab,headtop:Accessory,accessory_wings_c_0001,accessory_wings_c_0001_01.prefab,"
    "spineback;SetHairColor:cca666;SetSkinColor:B38566;SetBoneScale:f_Tall_LongNeck",
};

// Save exports the avatar as it is now dressed; Written reads such a file back with the project's
// own reader, giving the counts to hold against those three-vrm reports.
class ThreeVrmTest : public testing::SampleAvatarFixture {
 protected:
  fs::path Save(const std::string& name) {
    const fs::path file = out_.path() / name;
    // Taken before the call, since afterwards the reply could already be among the lines and the
    // wait would start past it.
    const size_t from = lines().size();
    Call("SaveAvatarAsVrm", file.string());
    // rfind with position 0 can match only at the start, so 0 means the reply begins with
    // "Complete;". It is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(WaitFor("SaveAvatarAsVrm", from, 5).rfind("Complete;", 0), 0u) << name;
    return file;
  }
  // What the project wrote, counted as the check counts what three-vrm found.
  static nlohmann::json Written(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // istreambuf_iterator hands over raw bytes; istream_iterator would skip those that look like
    // white space.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto doc = engine::GlbReader::Read(bytes);
    EXPECT_TRUE(doc) << doc.error();
    if (!doc) return {};
    const auto vrm = engine::VrmExtension::FromJson(doc->extensions["VRM"]);
    size_t binds = 0, roots = 0, colliders = 0, mtoon = 0;
    for (const auto& g : vrm.blendShapeGroups) binds += g.binds.size();
    for (const auto& g : vrm.boneGroups) roots += g.bones.size();
    // A set, so a group shared by several springs counts once: lists {0, 1} and {1} give {0, 1}.
    // Collider groups that no spring names are left out of the total.
    std::set<int> used;  // the collider groups the spring groups use
    for (const auto& g : vrm.boneGroups) used.insert(g.colliderGroups.begin(), g.colliderGroups.end());
    for (size_t i = 0; i < vrm.colliderGroups.size(); ++i)
      if (used.count(int(i))) colliders += vrm.colliderGroups[i].colliders.size();
    for (const auto& m : vrm.materialProperties) mtoon += m.shader == "VRM/MToon";
    // The test looks these keys up in the script's "counts" object, so the names have to agree on
    // both sides.
    return {{"humanBones", vrm.humanoid.humanBones.size()},
            {"expressions", vrm.blendShapeGroups.size()},
            {"binds", binds},
            {"springRoots", roots},
            {"colliders", colliders},
            {"materials", vrm.materialProperties.size()},
            {"mtoon", mtoon}};
  }
  // A member, so the folder outlasts the saves: node and Written both open the files later in the
  // test.
  testing::TempFolder out_{"three-vrm"};
};

TEST_F(ThreeVrmTest, LoadsEveryOutfitWithTheBonesFaceSpringsMaterialsAndMetaTheProjectWrote) {
  const char* source = std::getenv("AVS_SOURCE_DIR");
  // Must stop here when the variable is unset, as a path cannot be built from a null pointer.
  ASSERT_TRUE(source);
  const fs::path modules = fs::path(source) / "bench" / "springbone" / "node_modules";
  ASSERT_TRUE(fs::exists(modules / "@pixiv" / "three-vrm")) << "run scripts/setup to install " << modules;

  // Saved before any UpdateAllParts, so the first file holds the avatar's own outfit.
  std::vector<fs::path> files{Save("outfit-0.vrm")};
  for (const char* outfit : kOutfits) {
    const size_t from = lines().size();
    Call("UpdateAllParts", outfit);
    ASSERT_EQ(WaitFor("UpdateAllParts", from).rfind("Complete;", 0), 0u);
    Frames(5);
    // The size is read before the push, so the loop's files are numbered 1 and 2, after outfit-0.
    files.push_back(Save("outfit-" + std::to_string(files.size()) + ".vrm"));
  }

  // Single quotes keep a path with spaces together as one shell word.
  std::string command = "AVS_THREE_MODULES='" + modules.string() + "' node '" +
                        (fs::path(source) / "tests/external/three_vrm_check.mjs").string() + "'";
  for (const fs::path& f : files) command += " '" + f.string() + "'";
  // The order matters: stderr joins stdout after stdout has gone to the file, so node's errors
  // land in the report too. With the two swapped they would miss it.
  command += " > '" + (out_.path() / "report.txt").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(out_.path() / "report.txt");
  std::stringstream report;
  report << in.rdbuf();
  // Does not end the test, so the results that were printed are still examined file by file.
  EXPECT_EQ(status, 0) << report.str();

  std::istringstream results(report.str());
  size_t checked = 0;
  for (std::string line; std::getline(results, line);) {
    // With exceptions turned off, a line that is not JSON gives a discarded value, which is_object
    // then rejects.
    const auto result = nlohmann::json::parse(line, nullptr, false);
    if (!result.is_object() || !result.contains("file")) continue;  // three's own warnings
    SCOPED_TRACE(result["file"].get<std::string>());
    // Ends the test before the mismatches and counts of a file that could not be loaded are read.
    ASSERT_FALSE(result.contains("error")) << result["error"];
    EXPECT_TRUE(result["mismatches"].empty()) << result["mismatches"].dump(1);
    const nlohmann::json written = Written(result["file"].get<std::string>());
    for (const auto& [key, value] : written.items()) EXPECT_EQ(result["counts"][key], value) << key;
    // Equal counts alone would also pass if both sides had found nothing, 0 against 0, so the
    // written file must hold a minimum of each kind.
    EXPECT_GE(written["humanBones"].get<int>(), 17);
    EXPECT_GT(written["binds"].get<int>(), 0);
    EXPECT_GT(written["springRoots"].get<int>(), 0);
    EXPECT_GT(written["mtoon"].get<int>(), 0);
    // Written counts no textures, so here only their presence in three-vrm's result is tested.
    EXPECT_GT(result["counts"]["textures"].get<int>(), 0);
    ++checked;
  }
  // A file without a result line would skip the checks above unnoticed; the total must be 3, the
  // first save and the two outfits.
  EXPECT_EQ(checked, files.size()) << report.str();
}

}  // namespace
}  // namespace avs
