// LoadVrmRuntime of files SaveAvatarAsVrm wrote for the sample avatar: plain, packed and described by
// a record, over file URLs; missing files over loopback HTTP; and the bad inputs, each answered by one Error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "avatar/Avatar.h"
#include "engine/anim/Animator.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/RenderToPng.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/springbone/SpringBone.h"
#include "tests/support/CatalogueFixture.h"
#include "vrm/PvmContainer.h"
#include "vrm/VrmPlimoRuntime.h"

namespace avs {
namespace {

namespace fs = std::filesystem;

// Each test starts from a file that SaveAvatarAsVrm has just written for the sample avatar.
// vrmFile_ is its path for loads by URL; vrm_ holds its bytes for tests that pack, damage or
// import them directly.
class VrmLoadTest : public testing::SampleAvatarFixture {
 protected:
  void SetUp() override {
    SampleAvatarFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir_ = fs::absolute(temp_.path());
    vrmFile_ = dir_ / "avatar.vrm";
    // The file is read on the very next lines, so the export has to be finished when Call returns.
    Call("SaveAvatarAsVrm", vrmFile_.string());
    std::ifstream in(vrmFile_, std::ios::binary);
    vrm_.assign(std::istreambuf_iterator<char>(in), {});
    // A file that could not be opened reads as no bytes, so this also catches an export that wrote
    // nothing.
    ASSERT_FALSE(vrm_.empty());
  }
  // Sends LoadVrmRuntime and returns its one answer (empty when none came).
  std::string Load(const std::string& command) {
    // Answers are looked for from this line on, which keeps earlier loads in the same test out of
    // the count.
    const size_t from = lines().size();
    Call("LoadVrmRuntime", command);
    std::string answer = WaitFor("LoadVrmRuntime", from, 300);
    // Five more frames let a second answer show up, which the count below would report.
    Frames(5);
    size_t answers = 0;
    for (size_t l = from; l < lines().size(); ++l) answers += lines()[l].find(";LoadVrmRuntime;") != std::string::npos;
    EXPECT_EQ(answers, 1u) << command;
    return answer;
  }
  void Write(const fs::path& path, std::span<const uint8_t> bytes) {
    auto written = engine::AtomicFile::Write(path, bytes);
    // The fatal check leaves only this helper; the calling test carries on after it.
    ASSERT_TRUE(written) << written.error();
  }
  void Write(const fs::path& path, std::string_view text) {
    Write(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  // Expects an absolute path; dir_ is made absolute in SetUp for this.
  static std::string FileUrl(const fs::path& path) { return "file://" + path.string(); }

  testing::TempFolder temp_{"vrm-load"};
  fs::path dir_;
  fs::path vrmFile_;
  std::vector<uint8_t> vrm_;
};

TEST_F(VrmLoadTest, AnExportedFileLoadsBackAsAVrmAvatar) {
  const std::string command = FileUrl(vrmFile_);
  EXPECT_EQ(Load(command), "Complete;AvatarSceneManager;LoadVrmRuntime;" + command + ";Success");
  Avatar* avatar = manager.avatar()->current();
  ASSERT_TRUE(avatar);
  EXPECT_FALSE(avatar->isPlimo);
  ASSERT_TRUE(avatar->animator() && avatar->animator()->avatar);
  const auto bones = avatar->animator()->avatar->Resolve(avatar->animator()->transform());
  EXPECT_TRUE(engine::HumanoidBoneMap::MissingRequired(bones).empty());
  // The required bones alone could be present in a much poorer skeleton; the count checks that the
  // rest of the humanoid came through as well.
  EXPECT_GT(bones.size(), 40u);
  EXPECT_FALSE(avatar->gameObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(true).empty());
  EXPECT_FALSE(avatar->gameObject().GetComponentsInChildren<engine::SpringBone>(true).empty());
  EXPECT_TRUE(avatar->gameObject().activeSelf());
}

// The figure's pixels in a picture of the main camera on a green background.
std::vector<bool> Silhouette(engine::Scene& scene, std::vector<uint8_t>* pixels = nullptr) {
  engine::Image picture;
  auto drawn = engine::RenderPicture(scene, 128, 128, picture);
  EXPECT_TRUE(drawn) << drawn.error();
  // One flag per pixel, row by row, so masks of two pictures can be compared index by index.
  std::vector<bool> mask(size_t(picture.width) * size_t(picture.height));
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.At(x, y);
      // The background is (0, 255, 0), and each channel may be off by 40 before the pixel counts
      // as figure: (30, 230, 10) is background, (60, 255, 0) is figure.
      mask[size_t(y) * size_t(picture.width) + size_t(x)] = p[0] > 40 || p[1] < 215 || p[2] > 40;
    }
  if (pixels) *pixels = picture.pixels;
  return mask;
}

TEST_F(VrmLoadTest, TheFileRendersAsTheAvatarItWasWrittenFromAndTwoImportsAlike) {
  Avatar* original = manager.avatar()->current();
  ASSERT_TRUE(original);
  Call("SetBackground", "#00FF00FF,none,0,#000000FF");
  engine::Camera* camera = manager.mainCamera();
  ASSERT_TRUE(camera);
  const engine::Transform& at = original->transform();
  camera->fieldOfView = 30;
  // Three units in front of the avatar and turned to face it. The camera stays there for every
  // picture, so the masks can be laid over each other.
  camera->transform().setPosition(at.position() + glm::vec3(0, 0.7f, 0) + at.forward() * 3.0f);
  camera->transform().setRotation(at.rotation() * glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
  // As the file holds it: every bone of its skins at its bind rotation (the models are bound in
  // T-pose), positions and scales as they are.
  std::map<const engine::Transform*, glm::quat> bind;
  for (const auto* r : original->gameObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
    for (size_t i = 0; r->sharedMesh && i < r->bones.size() && i < r->sharedMesh->bindPoses.size(); ++i)
      if (const engine::Transform* b = r->bones[i].get()) {
        // A bind pose takes mesh space to bone space, so its inverse holds the bone's placement in
        // the mesh. Normalising the columns removes the scale, which quat_cast would otherwise mix
        // into the rotation.
        glm::mat3 m(glm::inverse(r->sharedMesh->bindPoses[i]));
        for (int c = 0; c < 3; ++c) m[c] = glm::normalize(m[c]);
        // The renderer's rotation takes the result from mesh space to world space. emplace keeps
        // the first entry for a bone that several skins share.
        bind.emplace(b, r->transform().rotation() * glm::normalize(glm::quat_cast(m)));
      }
  std::vector<engine::Transform*> stack{&original->transform()};  // parents first
  while (!stack.empty()) {
    engine::Transform* t = stack.back();
    stack.pop_back();
    // This sets a world rotation, and turning a parent turns its children too. Children are pushed
    // after their parent is done, so each bone's own value is set last and stands.
    if (auto it = bind.find(t); it != bind.end()) t->setRotation(it->second);
    for (engine::Transform* c : t->children()) stack.push_back(c);
  }
  const std::vector<bool> before = Silhouette(player.scene());
  // Hidden from here on, so that the pictures below show just the imported model.
  original->gameObject().SetActive(false);

  std::vector<std::vector<uint8_t>> pictures(2);
  std::vector<bool> after;
  for (auto& picture : pictures) {
    auto root = VrmPlimoRuntime::Import(vrm_, {}, "roundtrip", player.scene());
    ASSERT_TRUE(root) << root.error();
    (*root)->SetActive(true);
    after = Silhouette(player.scene(), &picture);
    // Destroyed inside the loop, or the second picture would hold both models.
    player.scene().Destroy(**root);
  }
  EXPECT_TRUE(pictures[0] == pictures[1]) << "two imports of the file render alike";
  // The difference is the share of pixels that lie in just one of the two masks: 960 shared out of
  // 1000 gives 0.04 and passes, 950 gives 0.05 and fails.
  size_t both = 0, either = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    both += before[i] && after[i];
    either += before[i] || after[i];
  }
  // At least 820 of the 16384 pixels must belong to a figure. This also keeps the division below
  // from dividing by zero.
  ASSERT_GT(either, before.size() / 20) << "the figure is in the picture";
  EXPECT_LT(double(either - both) / double(either), 0.05) << both << " of " << either << " pixels in both";
}

TEST_F(VrmLoadTest, PackedAndRecordDescribedFilesApplyTheirRecord) {
  for (auto coder : {VrmPlimoData::Coder::Raw, VrmPlimoData::Coder::Encrypted}) {
    VrmPlimoData record;
    record.vrm.coder = coder;
    // 1.25 and the 0.75 below are exact in binary, so they can be compared for equality after the
    // trip through the file.
    record.avatar.status.hand.handScale = 1.25f;
    auto packed = PvmContainer::Pack(vrm_, record, engine::Settings::Current().pvmPassword);
    ASSERT_TRUE(packed);
    // The coder's number is part of the name, so each pass loads a file of its own.
    const fs::path pvm = dir_ / ("avatar" + std::to_string(int(coder)) + ".pvm");
    Write(pvm, *packed);
    EXPECT_EQ(Load(FileUrl(pvm)).rfind("Complete;", 0), 0u);
    ASSERT_TRUE(manager.avatar()->current());
    EXPECT_EQ(manager.avatar()->current()->status.hand.handScale, 1.25f);
  }
  // A record next to a base URL, naming the file by a bare name in the same folder.
  Write(dir_ / "model.json", R"({"vrm":{"name":"model","path":"avatar.vrm","coder":0},
                                   "avatar":{"status":{"hand":{"handScale":0.75}}}})");
  EXPECT_EQ(Load(FileUrl(dir_ / "model")).rfind("Complete;", 0), 0u);
  ASSERT_TRUE(manager.avatar()->current());
  // Differs from the 1.25 of the loads before, so a value left over from them would be noticed.
  EXPECT_EQ(manager.avatar()->current()->status.hand.handScale, 0.75f);
}

TEST_F(VrmLoadTest, BadInputAnswersOneErrorAndTheSceneGoesOn) {
  Write(dir_ / "truncated.vrm", std::span<const uint8_t>(vrm_.data(), vrm_.size() / 2));
  std::vector<uint8_t> pastBuffer = vrm_;
  // In a binary glTF file, bytes 12 to 15 hold the length of the JSON chunk, lowest byte first.
  const uint32_t jsonLength =
      pastBuffer[12] | pastBuffer[13] << 8 | pastBuffer[14] << 16 | uint32_t(pastBuffer[15]) << 24;
  // The 12-byte file header and the 8-byte header of the JSON chunk come before the JSON, so the
  // next chunk starts at 20 plus its length.
  const size_t bin = 20 + jsonLength;
  // Sets the highest byte of that chunk's length, which then claims at least 0x7f000000 bytes,
  // about 2 GB, far past the end of the file.
  pastBuffer[bin + 3] = 0x7f;
  Write(dir_ / "chunk.vrm", pastBuffer);
  // The last four-byte number, read lowest byte first, is 2147483647, while just two bytes follow
  // it.
  std::vector<uint8_t> pvm{'P', 'V', 'M', 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, '{', '}'};
  Write(dir_ / "lengths.pvm", pvm);
  Write(dir_ / "notjson.json", "not json");
  // Damaged files and a missing one come first, then a base URL whose record is not JSON, a path
  // without a scheme, and two names the loopback server does not have.
  const std::vector<std::string> commands{
      FileUrl(dir_ / "truncated.vrm"), FileUrl(dir_ / "chunk.vrm"),
      FileUrl(dir_ / "lengths.pvm"),   FileUrl(dir_ / "missing.vrm"),

      FileUrl(dir_ / "notjson"),       "relative/base",
      baseUrl() + "/absent.vrm",       baseUrl() + "/absent",
  };
  for (const std::string& command : commands)
    EXPECT_EQ(Load(command).rfind("Error;AvatarSceneManager;LoadVrmRuntime;" + command + ";", 0), 0u) << command;
  // The intact file has to load after all these failures, which shows that none of them left the
  // scene stuck.
  EXPECT_EQ(Load(FileUrl(vrmFile_)).rfind("Complete;", 0), 0u) << "the scene still loads";
}

}  // namespace
}  // namespace avs
