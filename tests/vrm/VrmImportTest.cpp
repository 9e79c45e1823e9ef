// VRM files this project did not write, loaded with LoadVrmRuntime: a hand-written file that loads and
// renders, its texture over the record's limit (scaled, with a warning) or over the decoded-size cap
// (one Error), a record served over HTTP that names a local file; ExportPvmWebGL's container and
// answers; the VRM catalogue of the common asset for models without settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "assets/VrmAssetCatalog.h"
#include "avatar/Avatar.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Png.h"
#include "engine/render/RenderToPng.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/springbone/SpringBone.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/vrm/HandWrittenVrm.h"
#include "view/AvatarViewCoordinator.h"
#include "vrm/PvmContainer.h"
#include "vrm/VrmPlimoRuntime.h"

namespace avs {
namespace {

namespace fs = std::filesystem;

class VrmImportTest : public testing::SampleAvatarFixture {
 protected:
  void SetUp() override {
    SampleAvatarFixture::SetUp();
    // A return in the base SetUp leaves only that function, so a skip or fatal failure there has
    // to be tested again before the server starts.
    if (IsSkipped() || HasFatalFailure()) return;
    dir_ = fs::absolute(temp_.path());
    files_.loopback().server().set_keep_alive_max_count(1);  // so that stopping it waits for no idle client
    ASSERT_TRUE(files_.Start());
  }
  // Sends LoadVrmRuntime and returns its one answer.
  std::string Load(const std::string& command) {
    // Lines from here on belong to this command; answers to earlier loads in the same test lie
    // before it and are not counted.
    const size_t from = lines().size();
    Call("LoadVrmRuntime", command);
    std::string answer = WaitFor("LoadVrmRuntime", from, 300);
    // A few more frames give a second, unwanted answer time to arrive before the count.
    Frames(3);
    size_t answers = 0;
    for (size_t l = from; l < lines().size(); ++l) answers += lines()[l].find(";LoadVrmRuntime;") != std::string::npos;
    EXPECT_EQ(answers, 1u) << command;
    return answer;
  }
  // Returns the URL of the written file. A failed write is recorded but does not stop the test, so
  // the URL comes back either way.
  std::string WriteFile(const std::string& name, std::span<const uint8_t> bytes) {
    auto written = engine::AtomicFile::Write(dir_ / name, bytes);
    EXPECT_TRUE(written) << written.error();
    return "file://" + (dir_ / name).string();
  }
  // Passes the characters on as bytes, without a terminating zero.
  std::string WriteFile(const std::string& name, std::string_view text) {
    return WriteFile(name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  // Served at files_.Url("/" + name).
  void Serve(const std::string& name, std::string body) {
    // The server's handler below takes the same mutex before it looks a name up, so bodies can be
    // added while the server runs.
    std::lock_guard lock(servedMutex_);
    served_[name] = std::move(body);
  }
  // Copies by iterator range, so zero bytes inside a binary file are kept.
  static std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

  testing::TempFolder temp_{"vrm-import"};
  fs::path dir_;
  // The mutex and the map are declared before files_, whose handler uses both. Members are
  // destroyed in reverse order, so the server goes first; moving them below it would leave the
  // handler with destroyed members.
  std::mutex servedMutex_;
  std::map<std::string, std::string> served_;
  testing::FaultServer files_{"/(.*)", [this](const std::string& name) -> std::optional<std::string> {
                                std::lock_guard lock(servedMutex_);
                                auto it = served_.find(name);
                                // A name nobody served gives no body; the "/absent.vrm" export
                                // case below depends on that.
                                if (it == served_.end()) return std::nullopt;
                                return it->second;
                              }};
};

TEST_F(VrmImportTest, AFileFromAnotherWriterLoadsAndRenders) {
  const std::string url = WriteFile("boxes.vrm", testing::HandWrittenVrm{}.Write());
  // A success repeats the command between the method name and "Success", so the whole line can be
  // compared.
  ASSERT_EQ(Load(url), "Complete;AvatarSceneManager;LoadVrmRuntime;" + url + ";Success");
  Avatar* avatar = manager.avatar()->current();
  ASSERT_TRUE(avatar && avatar->animator() && avatar->animator()->avatar);
  // An empty list means that every bone the humanoid map requires was found under the animator's
  // transform.
  EXPECT_TRUE(
      engine::HumanoidBoneMap::MissingRequired(avatar->animator()->avatar->Resolve(avatar->animator()->transform()))
          .empty());
  ASSERT_EQ(avatar->gameObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(true).size(), 1u);

  // Its figure covers part of a picture framed on it, in a plain background.
  Call("SetBackground", "#000000FF,none,0,#000000FF");
  engine::Camera* camera = manager.mainCamera();
  ASSERT_TRUE(camera);
  // The camera stands 4 units in front of the avatar and 0.9 above its origin. The half turn about
  // y below makes it look back at the figure instead of away from it.
  camera->transform().setPosition(avatar->transform().position() + glm::vec3(0, 0.9f, 0) +
                                  avatar->transform().forward() * 4.0f);
  camera->transform().setRotation(avatar->transform().rotation() *
                                  glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
  engine::Image picture;
  auto drawn = engine::RenderPicture(player.scene(), 96, 96, picture);
  ASSERT_TRUE(drawn) << drawn.error();
  // Setting AVS_DUMP_PICTURE to a path keeps the picture for a look by eye. The result of the
  // write is dropped, so a bad path does not fail the test.
  if (const char* dump = std::getenv("AVS_DUMP_PICTURE")) (void)engine::WritePng(dump, picture);
  size_t covered = 0;
  // The background is black, so a pixel counts as figure once its red and green add up to more
  // than 20; blue is not looked at.
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) covered += picture.At(x, y)[0] + picture.At(x, y)[1] > 20;
  // Of 9216 pixels, more than 184 and fewer than 4608 must be covered. The lower bound catches an
  // empty picture, the upper one a figure that fills the view or a background that is not black.
  EXPECT_GT(covered, 96u * 96u / 50) << "the figure is drawn";
  EXPECT_LT(covered, 96u * 96u / 2);
}

TEST_F(VrmImportTest, TexturesOverTheLimitAreScaledAndOversizedImagesAnswerOneError) {
  struct Case {
    const char* name;
    testing::HandWrittenVrm file;
    int maxTextureSize;
    int expectedSize;  // 0: the load fails
  };
  testing::HandWrittenVrm wide{.textureWidth = 128, .textureHeight = 16};
  testing::HandWrittenVrm tall{.textureWidth = 16, .textureHeight = 128};
  testing::HandWrittenVrm small{.textureWidth = 32, .textureHeight = 32};
  // The header claims 40000 x 40000, which is 1.6 billion pixels, so the load has to be refused on
  // the claimed size; the error checked below quotes it.
  testing::HandWrittenVrm bomb{.png = testing::PngHeaderOnly(40000, 40000)};
  const std::vector<Case> cases{
      {"wide", wide, 64, 64},
      {"tall", tall, 64, 64},
      {"small", small, 64, 32},
      {"bomb", bomb, 64, 0},
      {"wide, 0 counts as 4096", wide, 0, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index of the case, taken from its address, gives the names t0, t1 and so on. This works
    // because c is a reference into the vector; a copy would have an unrelated address.
    const std::string base = std::string("t") + std::to_string(&c - cases.data());
    WriteFile(base + ".vrm", c.file.Write());
    // The record names its file by a bare name, to be found in the record's own folder.
    const std::string url = WriteFile(base + ".json", R"({"vrm":{"name":"t","path":")" + base +
                                                          R"(.vrm","coder":0},"gltf":{"maxTextureSize":)" +
                                                          std::to_string(c.maxTextureSize) + "}}");
    // The log check at the end of the loop must see this case's warning and not one left by the
    // case before.
    log.Clear();
    // Cuts the five characters of ".json": the command is the base URL ".../t0", from which the
    // loader finds the record "t0.json".
    const std::string command = url.substr(0, url.size() - 5);
    const std::string answer = Load(command);
    if (c.expectedSize == 0) {
      // rfind with position 0 can match only at the start of the string, so a result of 0 means
      // "starts with". The other tests here use it in the same way.
      EXPECT_EQ(answer.rfind("Error;AvatarSceneManager;LoadVrmRuntime;" + command + ";", 0), 0u) << answer;
      EXPECT_NE(answer.find("40000x40000 decodes to more than"), std::string::npos) << answer;
      continue;
    }
    // Fatal, because the lines below go through the current avatar and would look at a model from
    // an earlier case.
    ASSERT_EQ(answer.rfind("Complete;", 0), 0u) << answer;
    auto skins = manager.avatar()->current()->gameObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(true);
    ASSERT_EQ(skins.size(), 1u);
    auto texture = std::dynamic_pointer_cast<engine::Texture2D>(skins[0]->sharedMaterials[0]->GetTexture("_MainTex"));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->image.width, c.expectedSize);
    // Scaling does not keep the aspect: 128x16 and 16x128 both become 64x64 under a limit of 64.
    // The 32x32 texture stays as it is, and so does the 128x16 one when the limit is 0.
    EXPECT_EQ(texture->image.height, c.expectedSize == 32 ? 32 : c.expectedSize == 128 ? 16 : c.expectedSize);
    // An expected size of 64 occurs just in the two scaled cases, so the warning must be there for
    // them and absent for textures that fit.
    EXPECT_EQ(log.Contains("texture is to large...: body_texture"), c.expectedSize == 64);
  }
  // A plain load after the refused image shows that the failure left the scene able to load.
  EXPECT_EQ(Load(WriteFile("again.vrm", testing::HandWrittenVrm{}.Write())).rfind("Complete;", 0), 0u);
}

TEST_F(VrmImportTest, AnHttpRecordMayNameOnlyHttpFiles) {
  const std::string local = WriteFile("local.vrm", testing::HandWrittenVrm{}.Write());
  Serve("remote.vrm", Text(testing::HandWrittenVrm{}.Write()));
  Serve("evil.json", R"({"vrm":{"name":"evil","path":")" + local + R"(","coder":0}})");
  // A bare name is resolved against the record's own URL and so stays on HTTP, which is allowed.
  Serve("fine.json", R"({"vrm":{"name":"fine","path":"remote.vrm","coder":0}})");
  const std::string evil = files_.Url("/evil");
  const std::string answer = Load(evil);
  EXPECT_EQ(answer.rfind("Error;AvatarSceneManager;LoadVrmRuntime;" + evil + ";", 0), 0u) << answer;
  EXPECT_NE(answer.find("outside http(s)"), std::string::npos) << answer;
  EXPECT_EQ(Load(files_.Url("/fine")).rfind("Complete;", 0), 0u) << "the scene still loads";
}

TEST_F(VrmImportTest, ARecordsViewPresetFramesTheLoadedAvatar) {
  WriteFile("framed.vrm", testing::HandWrittenVrm{}.Write());
  // One status with a field of view of 21, a value that is easy to recognise further on.
  const std::string url = WriteFile("framed.json", R"({"vrm":{"name":"f","path":"framed.vrm","coder":0},
      "avatar":{"view":{"statuses":[{"view":0,"position":{"x":0,"y":0,"z":-2.5},"angles":{"x":0,"y":0,"z":0},
      "isOrth":false,"size":0.45,"fov":21}]}}})");
  ASSERT_EQ(Load(url.substr(0, url.size() - 5)).rfind("Complete;", 0), 0u);
  const AvatarViewCoordinator* view = manager.avatar()->current()->gameObject().GetComponent<AvatarViewCoordinator>();
  ASSERT_TRUE(view);
  const ViewCameraPresetRuntime runtime = view->ToRuntime();
  ASSERT_EQ(runtime.statuses.size(), 1u);
  // The value is checked twice: in the coordinator's runtime preset, then in the main camera,
  // which shows that the preset was applied and not just stored.
  EXPECT_EQ(runtime.statuses[0].fov, 21);
  EXPECT_EQ(manager.mainCamera()->fieldOfView, 21);
}

TEST_F(VrmImportTest, ExportPvmWebGLPacksTheNamedFileAndAnswersSaveVrmWithCoder) {
  const std::vector<uint8_t> vrm = testing::HandWrittenVrm{}.Write();
  const std::string local = WriteFile("packed.vrm", vrm);
  Serve("packed.vrm", Text(vrm));
  auto record = [](const std::string& path, int coder) {
    return R"({"vrm":{"name":"p","path":")" + path + R"(","coder":)" + std::to_string(coder) + "}}";
  };
  struct Case {
    std::string command;
    const char* answer;  // the start of the one answer, empty: none
  };
  // A local file, a served file and an absent one, then text that is no record. The last gets no
  // answer at all, not even an error.
  const std::vector<Case> cases{
      {record(local, 0), "Complete;AvatarSceneManager;SaveVrmWithCoder;"},
      {record(files_.Url("/packed.vrm"), 1), "Complete;AvatarSceneManager;SaveVrmWithCoder;"},
      {record(files_.Url("/absent.vrm"), 0), "Error;AvatarSceneManager;SaveVrmWithCoder;"},
      {"not a record", ""},
  };
  for (const Case& c : cases) {
    const size_t from = lines().size();
    Call("ExportPvmWebGL", c.command);
    // For a command without an answer the wait is expected to run out, so its limit is 30 instead
    // of 300.
    RunUntil([&] { return lines().size() > from; }, *c.answer ? 300 : 30);
    Frames(3);
    if (!*c.answer) {
      EXPECT_EQ(lines().size(), from) << c.command;
      continue;
    }
    // Fatal, because the next check indexes the line that this one proves to exist.
    ASSERT_EQ(lines().size(), from + 1) << c.command;
    EXPECT_EQ(lines()[from].rfind(c.answer + c.command + ";", 0), 0u) << lines()[from];
  }

  // The container holds the file as it is (coder Raw) and the record with its path cleared.
  VrmPlimoData data;
  data.vrm.path = local;
  // Optional, so that "not called back yet" differs from an empty result; the wait below ends when
  // the callback fills it.
  std::optional<std::vector<uint8_t>> packed;
  manager.vrmRuntime()->VrmToPvm(
      data, [&](std::vector<uint8_t> bytes) { packed = std::move(bytes); },
      [](const std::string& e) { ADD_FAILURE() << e; });
  RunUntil([&] { return packed.has_value(); }, 300);
  ASSERT_TRUE(packed);
  // The password has to be the one the runtime packs with, so both come from the current settings.
  auto unpacked = PvmContainer::Unpack(*packed, engine::Settings::Current().pvmPassword);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(unpacked->vrm, vrm);
  EXPECT_EQ(unpacked->record.vrm.path, "");
}

TEST_F(VrmImportTest, TheVrmCatalogueGivesModelsWithoutSettingsTheirPreset) {
  // The sample common asset lists no model: every one takes its default preset, the standard views.
  engine::GameObject& model = player.scene().CreateGameObject("bundled_vrm");
  log.Clear();
  manager.PreBuildForVrm(model, "vrm_bundle", "model.vrm");
  Avatar* avatar = model.GetComponent<Avatar>();
  ASSERT_TRUE(avatar);
  EXPECT_TRUE(log.Contains("prebuild for vrm..."));
  ASSERT_TRUE(avatar->preBuildView);
  EXPECT_EQ(avatar->preBuildView->statuses.size(), 4u);

  // Entries match by exact bundle and asset names; anything else is the default.
  VrmAssetCatalog catalog;
  // The scales 1, 2 and 3 differ, so the scale that Get returns tells which preset it chose.
  catalog.defaultPreset.preset.status.hand.handScale = 1;
  for (auto [bundle, asset, scale] : {std::tuple{"vrm_a", "a.vrm", 2.0f}, {"vrm_a", "b.vrm", 3.0f}}) {
    VrmAssetCatalog::VrmPrefabPreset p;
    p.bundleName = bundle;
    p.prefabName = asset;
    p.preset.status.hand.handScale = scale;
    catalog.presets.push_back(p);
  }
  // The first two pairs match an entry. "VRM_A" differs in case and "a" lacks the extension, so
  // both fall back to scale 1, as do empty names.
  for (auto [bundle, asset, scale] : {std::tuple{"vrm_a", "a.vrm", 2.0f},
                                      {"vrm_a", "b.vrm", 3.0f},
                                      {"VRM_A", "a.vrm", 1.0f},
                                      {"vrm_a", "a", 1.0f},
                                      {"", "", 1.0f}})
    EXPECT_EQ(catalog.Get(bundle, asset).status.hand.handScale, scale) << bundle << " " << asset;
}

// A file's spring lists are bounded: listing a root bone again simulates its chain again, and every
// frame tests each joint against each sphere of its collider groups. A file asking for millions of
// either gets the bounds' worth and steps on.
TEST_F(VrmImportTest, SpringListsOfAHostileFileAreBounded) {
  struct Case {
    int listings, colliders;
  };
  // The first case is large in listings alone. In the second, 400 listings against 20000 colliders
  // would make 8 million pairs.
  for (const Case c : {Case{100000, 1}, Case{400, 20000}}) {
    testing::HandWrittenVrm file;
    file.springRootListings = c.listings;
    file.colliderGroups = c.colliders;
    const std::vector<uint8_t> bytes = file.Write();
    // Import is called directly, without the command and its answer, so the components can be
    // counted before any frame runs.
    auto root = VrmPlimoRuntime::Import(bytes, {}, "hostile", player.scene());
    ASSERT_TRUE(root) << root.error();
    size_t roots = 0, references = 0;
    for (auto* spring : (*root)->GetComponentsInChildren<engine::SpringBone>(true)) {
      roots += spring->rootBones.size();
      references += spring->colliders.size();
    }
    // Without this check, an import that dropped every spring would pass the two bounds below.
    EXPECT_GT(roots, 0u);
    EXPECT_LE(roots, VrmPlimoRuntime::kMaxSpringJoints) << c.listings;
    // The product of the two totals is at least as large as the sum of each component's own roots
    // times colliders, so this also bounds the case where the lists are split over several
    // components.
    EXPECT_LE(roots * references, VrmPlimoRuntime::kMaxSpringTests) << c.colliders;
    (*root)->SetActive(true);
    for (int frame = 0; frame < 3; ++frame) player.Step(1.0f / 60.0f);
    // Removed before the next case, so that its springs are not simulated along with the next
    // model's.
    player.scene().Destroy(**root);
  }
}

}  // namespace
}  // namespace avs
