// SaveAvatarAsVrm on the dressed sample avatar, loaded from the generated catalogue over loopback
// HTTP: the file's VRM records, the Khronos glTF validator on it, and the failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <glm/gtc/quaternion.hpp>

#include "avatar/Avatar.h"
#include "engine/anim/Animator.h"
#include "engine/gltf/GlbReader.h"
#include "engine/gltf/VrmExtension.h"
#include "engine/gltf/VrmFirstPerson.h"
#include "tests/support/CatalogueFixture.h"

namespace avs {
namespace {

namespace fs = std::filesystem;

// Drives the export through the host's command on the dressed sample avatar and works on the
// answer line and the written file. Each test gets its own fixture object, so the avatar and
// output folder are set up anew.
class VrmExportTest : public testing::SampleAvatarFixture {
 protected:
  // Returns the first answer to this command among the lines added since the call, so an earlier
  // save in the same test is not mistaken for it. It runs no frames: the answer must be there when
  // Call returns, otherwise the result is empty and the callers' checks fail.
  std::string Save(const std::string& path) {
    const size_t from = lines().size();
    Call("SaveAvatarAsVrm", path);
    for (size_t l = from; l < lines().size(); ++l)
      if (lines()[l].find(";SaveAvatarAsVrm;") != std::string::npos) return lines()[l];
    return {};
  }
  // A file that can't be opened gives an empty vector, not an error, so the failure shows up when
  // the bytes are parsed.
  static std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  testing::TempFolder out_{"vrm-export"};
};

TEST_F(VrmExportTest, WritesTheAvatarsHumanoidFaceSpringBonesAndMaterials) {
  const fs::path file = out_.path() / "avatar.vrm";
  EXPECT_EQ(Save(file.string()), "Complete;AvatarSceneManager;SaveAvatarAsVrm;" + file.string() + ";Success");
  std::string error;
  const std::vector<uint8_t> bytes = ReadFile(file);
  auto doc = engine::GlbReader::Read(bytes);
  ASSERT_TRUE(doc) << doc.error();
  ASSERT_TRUE(doc->extensions.contains("VRM"));
  const auto vrm = engine::VrmExtension::FromJson(doc->extensions["VRM"]);
  EXPECT_EQ(vrm.meta.title, "Plimo");
  EXPECT_EQ(vrm.meta.version, "v0.1.0");
  EXPECT_EQ(vrm.meta.author, "Quillon, Inc.");

  std::set<std::string> bones;
  for (const auto& b : vrm.humanoid.humanBones) {
    bones.insert(b.bone);
    // The node index is used to look into the glTF node list, so a bone without a node (a negative
    // index) must fail here.
    ASSERT_TRUE(b.node >= 0 && size_t(b.node) < doc->nodes.size()) << b.bone;
  }
  for (const char* required : {"hips", "spine", "chest", "neck", "head", "leftUpperArm", "rightHand", "leftFoot"})
    EXPECT_TRUE(bones.count(required)) << required;

  std::map<std::string, const engine::VrmExtension::BlendShapeGroup*> groups;
  // The pointers refer into vrm, which has to outlive the map. If two groups share a preset name,
  // the later one replaces the earlier.
  for (const auto& g : vrm.blendShapeGroups) groups[g.presetName] = &g;
  for (const char* preset : {"a", "i", "u", "e", "o", "joy", "fun", "sorrow", "blink_l", "blink_r", "blink", "neutral",
                             "angry", "lookup", "lookdown", "lookleft", "lookright"})
    EXPECT_TRUE(groups.count(preset)) << preset;
  // Looking up a missing preset with [] would add a null pointer, so the test stops here before
  // these two are dereferenced.
  ASSERT_TRUE(groups.count("a") && groups.count("blink"));
  EXPECT_EQ(groups["a"]->binds.size(), 1u);
  // One bind for each eye's own key, so this single preset closes both.
  EXPECT_EQ(groups["blink"]->binds.size(), 2u);
  ASSERT_FALSE(groups["joy"]->binds.empty());
  EXPECT_EQ(groups["joy"]->binds[0].mesh, groups["fun"]->binds[0].mesh) << "joy and fun bind the same key";
  // Bind weights are on a scale to 100, so the preset at value 1 drives its key fully.
  EXPECT_EQ(groups["joy"]->binds[0].weight, 100);
  for (const auto& [preset, g] : groups)
    for (const auto& b : g->binds) {
      ASSERT_TRUE(b.mesh >= 0 && size_t(b.mesh) < doc->meshes.size()) << preset;
      EXPECT_GE(b.index, 0) << preset;
    }

  EXPECT_FALSE(vrm.boneGroups.empty()) << "hair and clothes chains";
  // The cast also catches negative indices: -1 becomes the largest size_t and fails the
  // comparison.
  for (const auto& g : vrm.boneGroups)
    for (int c : g.colliderGroups) EXPECT_LT(size_t(c), vrm.colliderGroups.size());

  // VRM 0.x pairs its material properties with the glTF materials by position, so the two lists
  // must have the same length.
  ASSERT_EQ(vrm.materialProperties.size(), doc->materials.size());
  std::set<std::string> shaders;
  for (const auto& m : vrm.materialProperties) shaders.insert(m.shader);
  EXPECT_TRUE(shaders.count("VRM/MToon")) << "skin, hair and costumes are toon";
}

// Needs node, the installed validator and AVS_SOURCE_DIR; without them the test fails and is not
// skipped.
TEST_F(VrmExportTest, TheKhronosValidatorFindsNoErrors) {
  const char* source = std::getenv("AVS_SOURCE_DIR");
  ASSERT_TRUE(source);
  const fs::path validator = fs::path(source) / "tools" / "node_modules" / "gltf-validator";
  ASSERT_TRUE(fs::exists(validator)) << "run scripts/setup to install " << validator;
  const fs::path file = out_.path() / "avatar.vrm";
  ASSERT_NE(Save(file.string()).find("Complete;"), std::string::npos);
  // Single quotes keep paths with spaces whole in the shell. Standard error goes into the same
  // report, so a failed start of node is also shown in the test's message.
  const std::string command = "GLTF_VALIDATOR='" + validator.string() + "' node '" +
                              (fs::path(source) / "tests/tools/validate_gltf.mjs").string() + "' '" + file.string() +
                              "' > '" + (out_.path() / "report.txt").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(out_.path() / "report.txt");
  const std::string report{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(status, 0) << report;
  // The count matters as well as the exit status: a run that validated no file at all would not
  // match this text.
  EXPECT_NE(report.find("validated 1 files, 0 with errors"), std::string::npos) << report;
}

TEST_F(VrmExportTest, FailuresAnswerOneErrorAndLeaveNothingBehind) {
  const size_t objects = manager.scene().objectCount();
  // An existing folder, a file in a folder that doesn't exist, and an empty path. The answer
  // repeats the path as it was sent, so for the empty one the prefix ends in two semicolons.
  for (const std::string path : {out_.path().string(), (out_.path() / "missing" / "a.vrm").string(), std::string()}) {
    const std::string line = Save(path);
    EXPECT_EQ(line.rfind("Error;AvatarSceneManager;SaveAvatarAsVrm;" + path + ";", 0), 0u) << path << ": " << line;
  }
  // Whatever objects the export creates in the scene must be gone after a failure too.
  EXPECT_EQ(manager.scene().objectCount(), objects);
  EXPECT_FALSE(fs::exists(out_.path() / "missing"));
  const fs::path file = out_.path() / "after.vrm";
  EXPECT_NE(Save(file.string()).find("Complete;"), std::string::npos) << "the scene still answers";
}

// Saves while the idle motion bends the arms, then checks both sides: the live skeleton is
// unchanged, and the file holds the bind pose with the gaze settings.
TEST_F(VrmExportTest, WritesTheTPoseAndTheLookAtAndLeavesTheLivePoseAsItWas) {
  Avatar& avatar = *manager.avatar()->current();
  Frames(60);  // the idle motion holds the arms down
  const auto bones = avatar.animator()->avatar->Resolve(avatar.animator()->transform());
  engine::Transform* arm = bones.Get("leftUpperArm");
  ASSERT_TRUE(arm);
  // Kept as a copy, because the bone's own rotation may change during the save.
  const glm::quat live = arm->localRotation();
  // Guards the test itself: if the live arm were already in T-pose, an export of the live pose
  // would pass the checks below.
  ASSERT_GT(glm::degrees(glm::angle(live)), 5.0f) << "the idle pose is not the T-pose";
  const fs::path file = out_.path() / "avatar.vrm";
  ASSERT_NE(Save(file.string()).find("Complete;"), std::string::npos);
  EXPECT_EQ(arm->localRotation(), live) << "the live pose is put back";

  std::string error;
  const std::vector<uint8_t> bytes = ReadFile(file);
  auto doc = engine::GlbReader::Read(bytes);
  ASSERT_TRUE(doc) << doc.error();
  const auto vrm = engine::VrmExtension::FromJson(doc->extensions["VRM"]);
  std::map<std::string, int> nodes;
  for (const auto& b : vrm.humanoid.humanBones) nodes[b.bone] = b.node;
  // The sample skeleton is bound in T-pose with unrotated bones.
  for (const char* bone : {"leftUpperArm", "leftLowerArm", "rightUpperArm", "leftUpperLeg", "spine", "head"}) {
    ASSERT_TRUE(nodes.count(bone)) << bone;
    const auto& r = doc->nodes[size_t(nodes[bone])].rotation;
    // The rotation is stored as x, y, z, w, and w is the cosine of half the angle, so 1 means
    // unrotated; the sign is dropped because q and -q are the same rotation. The tolerance allows
    // about 1.6 degrees, while the 5 degrees required of the live arm would give 0.999 and fail.
    EXPECT_NEAR(std::abs(r[3]), 1.0, 1e-4) << bone;
  }
  const auto firstPerson = engine::VrmFirstPerson::FromJson(vrm.firstPerson);
  EXPECT_EQ(firstPerson.firstPersonBone, nodes["head"]);
  EXPECT_GT(firstPerson.firstPersonBoneOffset.y, 0.0f) << "the eyes are above the head bone";
  EXPECT_EQ(firstPerson.meshAnnotations.size(), doc->meshes.size());
  // The pupils move as the avatar's gazer moves them: its eyeball texture offset, 0.004 per degree,
  // reached at 90 degrees.
  EXPECT_EQ(firstPerson.lookAtType, engine::VrmFirstPerson::LookAtType::BlendShape);
  EXPECT_EQ(firstPerson.lookAtHorizontalOuter.xRange, 90.0f);
  EXPECT_EQ(firstPerson.lookAtHorizontalOuter.yRange, 1.0f);
  for (const auto& g : vrm.blendShapeGroups) {
    // Only one horizontal and one vertical preset are compared by value; the first test already
    // requires that all four look presets exist.
    if (g.presetName != "lookright" && g.presetName != "lookup") continue;
    ASSERT_EQ(g.materialValues.size(), 1u) << g.presetName;
    const auto& v = g.materialValues[0];
    EXPECT_EQ(v.propertyName, "_MainTex_ST");
    // The four numbers are the texture's scale x, y and offset x, y. At full weight the offset is
    // 90 * 0.004 = 0.36; looking up is negative because down is the positive direction.
    const std::vector<double> want =
        g.presetName == "lookright" ? std::vector<double>{1, 1, 0.36, 0} : std::vector<double>{1, 1, 0, -0.36};
    ASSERT_EQ(v.targetValue.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(v.targetValue[i], want[i], 1e-6) << g.presetName << i;
  }
}

}  // namespace
}  // namespace avs
