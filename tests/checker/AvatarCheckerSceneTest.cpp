// The checker's developer actions and content aids, driven as the page drives them (ExecCommand, by
// name or through the request queue) on the sample catalogue.
#include <filesystem>
#include <fstream>

#include <malloc.h>

#include "avatar/Avatar.h"
#include "checker/AvatarChecker.h"
#include "checker/AvatarCheckerSerializer.h"
#include "checker/SpringBoneSerializableObject.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorOverrideController.h"
#include "engine/core/ReadFile.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/json/JsonRecord.h"
#include "engine/render/Image.h"
#include "engine/render/PictureWriter.h"
#include "engine/render/RenderToPng.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/springbone/SpringBone.h"
#include "scene/AvatarSceneManager.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/TempFolder.h"
#include "vrm/PvmContainer.h"

using namespace avs;
namespace fs = std::filesystem;

namespace {

class CheckerSceneTest : public avs::testing::SampleAvatarFixture {
 protected:
  void SetUp() override {
    SampleAvatarFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    checker = &player.scene().CreateGameObject("AvatarChecker").AddComponent<AvatarChecker>();
    AvatarCheckerSerializer asset;
    const fs::path commands = folder.parent_path() / "checker-commands.json";
    auto loaded = asset.Load(commands);
    ASSERT_TRUE(loaded) << loaded.error();
    checker->catalogue = asset.GetCommands();
    checker->outputFolder = out.path();
    checker->screenshotWidth = checker->screenshotHeight = 96;
    // The checker hears every callback line the host hears.
    hear_ = manager.OnCallback().Subscribe([this](const CbResult& r) { checker->OnCallback(r.ToString()); });
    // Virtual time: a queued picture is written before the next frame starts.
    player.AddFrameStartHook([] { engine::PictureWriter::Shared().WaitIdle(); });
    player.scene().StartPending();
  }
  void Dev(ActionType type, const std::string& method, const std::string& args) {
    checker->ExecCommand(type, {method, args});
  }
  // The content aids, as the page's aid buttons send them to the tool's object.
  void Aid(const std::string& method, const std::string& args = "") {
    if (args.empty())
      engine::SendMessage(checker->gameObject(), method, std::nullopt);
    else
      engine::SendMessage(checker->gameObject(), method, args);
  }
  size_t Errors(const std::string& part) const {
    size_t n = 0;
    for (const auto& line : log.lines())
      n += line.type == engine::LogType::Error && line.text.find(part) != std::string::npos;
    return n;
  }
  bool Logged(const std::string& part) const {
    for (const auto& line : log.lines())
      if (line.text.find(part) != std::string::npos) return true;
    return false;
  }
  engine::Image Picture() {
    engine::Image image;
    auto drawn = engine::RenderPicture(player.scene(), 64, 64, image);
    EXPECT_TRUE(drawn) << drawn.error();
    return image;
  }
  Avatar& avatar() { return *manager.avatar()->current(); }
  // The clip that plays in place of the avatar's idle motion, or "" for its own.
  std::string IdleOverride() {
    AvatarAnimatorController* c = avatar().animatorController();
    auto* over = dynamic_cast<engine::AnimatorOverrideController*>(c->animator->runtimeAnimatorController.get());
    for (const auto& [key, own] : c->cache.proxyOverriders.at(c->current.runtimes->name))
      if (key == "idle") {
        const engine::AnimationClip* clip = over->GetOverride(own->name);
        return clip ? clip->name : "";
      }
    return "?";
  }

  AvatarChecker* checker = nullptr;
  avs::testing::TempFolder out{"checker-out"};

 private:
  engine::Subscription hear_;
};

}  // namespace

TEST_F(CheckerSceneTest, PlayAnimePlaysACommonClipInPlaceOfIdleUntilDefault) {
  const std::string own = IdleOverride();
  checker->useApiHandler = true;  // the page's request path: Api.Request reaches the tool's own actions
  Dev(ActionType::DevMotion, "PlayAnime", "wave");
  ASSERT_TRUE(RunUntil([&] { return IdleOverride() == "wave.json"; }, 120));
  // A new model brings its own controller: the preview is put back on it.
  Call("LoadAvatarModel", avs::testing::kExampleAvatar);
  ASSERT_EQ(WaitFor("LoadAvatarModel", lines().size()).rfind("Complete", 0), 0u);
  EXPECT_TRUE(RunUntil([&] { return IdleOverride() == "wave.json"; }, 10));
  Dev(ActionType::DevMotion, "PlayAnime", "Default");
  Frames(2);
  EXPECT_EQ(IdleOverride(), own);
  EXPECT_EQ(Errors("PlayAnime"), 0u);

  for (const char* bad : {"no_such_clip", "../secret", "motiontriggerproxy"})
    Dev(ActionType::DevMotion, "PlayAnime", bad);
  RunUntil([&] { return Errors("PlayAnime") >= 3; }, 120);
  EXPECT_EQ(Errors("PlayAnime: no clip no_such_clip.json"), 1u);
  EXPECT_EQ(Errors("PlayAnime: expected Default or a clip name"), 1u);
  EXPECT_EQ(Errors("is not an animation clip"), 1u);
  EXPECT_EQ(IdleOverride(), own);
}

TEST_F(CheckerSceneTest, MockBackgroundFillsTheViewBehindTheAvatar) {
  const auto corner = [](const engine::Image& image) {
    const uint8_t* p = image.At(1, 1);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const auto plain = corner(Picture());
  Dev(ActionType::DevMockBack, "SetMockBack", "0");
  const auto sky = corner(Picture());
  Dev(ActionType::DevMockBack, "SetMockBack", "2");
  const auto stage = corner(Picture());
  EXPECT_NE(sky, plain);
  EXPECT_NE(stage, plain);
  EXPECT_NE(stage, sky);
  // The avatar stays in front of it.
  const engine::Image withBack = Picture();
  const uint8_t* centre = withBack.At(32, 40);
  EXPECT_NE((std::vector<int>{centre[0], centre[1], centre[2]}), stage);
  Dev(ActionType::DevMockBack, "SetMockBack", "-1");
  EXPECT_EQ(corner(Picture()), plain);
  for (const char* bad : {"3", "-2", "x", ""}) Dev(ActionType::DevMockBack, "SetMockBack", bad);
  EXPECT_EQ(Errors("SetMockBack: expected -1 to 2"), 4u);
  EXPECT_EQ(corner(Picture()), plain);
}

TEST_F(CheckerSceneTest, ScreenshotAllAutoSavesOnePicturePerUnit) {
  Dev(ActionType::DevScreenShot, "ScreenshotAllAuto", "Hair");
  ASSERT_TRUE(checker->screenshotsRunning());
  ASSERT_TRUE(RunUntil([&] { return !checker->screenshotsRunning(); }, 1800));
  const auto& hair = checker->catalogue[static_cast<size_t>(ActionType::Hair)].units;
  ASSERT_GE(hair.size(), 2u);
  std::vector<std::vector<uint8_t>> pictures;
  for (size_t i = 1; i <= hair.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Hair_%03zu.png", i);
    auto bytes = engine::ReadFile(out.path() / "screenshots" / name);
    ASSERT_TRUE(bytes) << bytes.error();
    auto texture = engine::Texture2D::FromPng(bytes->data(), bytes->size());
    ASSERT_TRUE(texture) << name << ": " << texture.error();
    EXPECT_EQ((*texture)->width(), 96);
    EXPECT_EQ((*texture)->height(), 96);
    pictures.push_back((*texture)->image.pixels);
  }
  EXPECT_NE(pictures[0], pictures[1]) << "each picture shows its own hair";
  EXPECT_TRUE(Logged("ScreenshotAllAuto: Hair: " + std::to_string(hair.size()) + " pictures in"));
  EXPECT_EQ(Errors("ScreenshotAllAuto"), 0u);

  for (const char* bad : {"Body", "Fps", "Nothing", ""}) Dev(ActionType::DevScreenShot, "ScreenshotAllAuto", bad);
  EXPECT_EQ(Errors("ScreenshotAllAuto: no picture series for"), 4u);
  EXPECT_FALSE(checker->screenshotsRunning());
}

TEST_F(CheckerSceneTest, OperatePvmPacksTheSavedAvatarIntoAnEncryptedContainerThatLoads) {
  const fs::path vrm = out / "avatar.vrm", pvm = out / "avatar.pvm";
  Call("SaveAvatarAsVrm", vrm.string());
  ASSERT_EQ(WaitFor("SaveAvatarAsVrm").rfind("Complete", 0), 0u);
  Dev(ActionType::DevPvm, "OperatePvm", "file://" + vrm.string() + "," + pvm.string());
  ASSERT_TRUE(RunUntil([&] { return Logged("OperatePvm: "); }, 300));
  auto packed = engine::ReadFile(pvm);
  ASSERT_TRUE(packed) << packed.error();
  EXPECT_TRUE(Logged("OperatePvm: " + std::to_string(packed->size()) + " bytes > " + pvm.string()));
  auto unpacked = PvmContainer::Unpack(*packed, engine::Settings::Current().pvmPassword);
  ASSERT_TRUE(unpacked) << unpacked.error();
  EXPECT_EQ(unpacked->vrm, *engine::ReadFile(vrm));
  EXPECT_EQ(unpacked->record.vrm.coder, VrmPlimoData::Coder::Encrypted);
  EXPECT_EQ(unpacked->record.vrm.path, "");
  EXPECT_EQ(unpacked->record.vrm.name, avatar().gameObject().name());
  // The payload is not the VRM file in clear.
  const std::string head(reinterpret_cast<const char*>(packed->data()), packed->size());
  EXPECT_EQ(head.find("glTF"), std::string::npos);
  const size_t from = lines().size();
  Call("LoadVrmRuntime", "file://" + pvm.string());
  EXPECT_EQ(WaitFor("LoadVrmRuntime", from).rfind("Complete", 0), 0u);

  // Bad input: no destination, a source that is not there, a folder as the destination.
  Dev(ActionType::DevPvm, "OperatePvm", "file://" + vrm.string());
  Dev(ActionType::DevPvm, "OperatePvm", "file://" + (out / "missing.vrm").string() + "," + (out / "b.pvm").string());
  Dev(ActionType::DevPvm, "OperatePvm", "file://" + vrm.string() + "," + out.path().string());
  RunUntil([&] { return Errors("OperatePvm") >= 3; }, 300);
  EXPECT_EQ(Errors("OperatePvm: expected a source address"), 1u);
  EXPECT_EQ(Errors("missing.vrm"), 1u);
  EXPECT_EQ(Errors("OperatePvm"), 3u);
  EXPECT_FALSE(fs::exists(out / "b.pvm"));
}

TEST_F(CheckerSceneTest, TheRememberedDefaultAvatarLoadsAndFollowsTheCommands) {
  checker->avatarDefault.path = out / "avatar-checker-default.json";
  checker->baseAddress = baseUrl();
  checker->StartUp();
  ASSERT_EQ(WaitFor("LoadAvatarModel", lines().size()).rfind("Complete", 0), 0u) << "the built-in default loads";
  Dev(ActionType::Tops, "UpdateAllParts", "Tops,tops_f_0004,tops_f_0004_01.prefab");
  Dev(ActionType::HairColor, "SetHairColor", "#112233");
  ASSERT_EQ(WaitFor("UpdateAllParts").rfind("Complete", 0), 0u);

  // The next start reads it back and dresses the avatar as it was left.
  AvatarCheckerDefault next;
  next.path = checker->avatarDefault.path;
  next.Start();
  const std::string text = next.Avatar().args;
  EXPECT_NE(text.find("Tops,tops_f_0004,tops_f_0004_01.prefab"), std::string::npos) << text;
  EXPECT_NE(text.find("SetHairColor:#112233"), std::string::npos) << text;
  const size_t from = lines().size();
  Call("LoadAvatarModel", text);
  EXPECT_EQ(WaitFor("LoadAvatarModel", from), "Complete;AvatarSceneManager;LoadAvatarModel;" + text + ";Success");
}

TEST_F(CheckerSceneTest, BoneListsAndSpringBoneSettingsOfTheCurrentAvatar) {
  Aid("ListBones");
  const auto skins = avatar().gameObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(true);
  EXPECT_TRUE(Logged("ListBones: " + std::to_string(skins.size()) + " skinned meshes"));
  EXPECT_TRUE(Logged("ListBones: mesh_body (19 bones): hips, spine, "));
  EXPECT_TRUE(Logged("ListBones: mesh_hair (7 bones): head, hair_left_1, "));

  auto bones = avatar().gameObject().GetComponentsInChildren<engine::SpringBone>(true);
  ASSERT_FALSE(bones.empty()) << "the example avatar's hair swings";
  Aid("SpringBones");
  auto bytes = engine::ReadFile(checker->springBonesPath());
  ASSERT_TRUE(bytes) << bytes.error();
  auto read = engine::json::FromText<SpringBoneSerializableObject>(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  ASSERT_TRUE(read) << read.error();
  SpringBoneSerializableObject saved = std::move(*read);
  ASSERT_EQ(saved.bones.size(), bones.size());
  EXPECT_FLOAT_EQ(saved.bones[0].stiffness, bones[0]->stiffnessForce);
  EXPECT_FALSE(saved.bones[0].path.empty());

  // Edited settings go back onto the chains with the same paths; a shortened path only loosely.
  for (auto& p : saved.bones) {
    p.stiffness = 0.125f;
    p.gravity = {0, -0.5f, 0};
  }
  saved.bones[0].path = saved.bones[0].path.substr(saved.bones[0].path.find('/') + 1);
  std::ofstream(checker->springBonesPath()) << engine::json::ToText(saved);
  Aid("ApplySpringBones", "strict");
  EXPECT_FLOAT_EQ(bones.back()->stiffnessForce, 0.125f);
  EXPECT_FLOAT_EQ(bones.back()->gravityPower, 0.5f);
  EXPECT_TRUE(Logged("ApplySpringBones: " + std::to_string(bones.size() - 1) + " of " + std::to_string(bones.size())));
  Aid("ApplySpringBones", "loose");
  EXPECT_FLOAT_EQ(bones.front()->stiffnessForce, 0.125f);

  Aid("ApplySpringBones", "sideways");
  std::ofstream(checker->springBonesPath()) << "{\"bones\": 7}";
  Aid("ApplySpringBones", "strict");
  EXPECT_EQ(Errors("ApplySpringBones"), 2u);
}

// The heap in use after the 200th avatar stays within kMargin (256 KiB) of the heap after the 10th.
// Every female and common part is worn once first, so the bundle cache holds all of them before the
// series and nothing has a reason to grow after the 10th avatar; a leak of a little over 1 KiB per
// avatar (one small mesh, material or bone list) breaks the margin over the 190 that follow, while
// the allocator's own slack between two points of a steady state (a few KiB) stays well inside it.
TEST_F(CheckerSceneTest, RandomAvatarSeriesDressesTwoHundredAvatarsWithFlatMemory) {
  constexpr long long kMargin = 256 * 1024;
  const auto heap = [] { return static_cast<long long>(mallinfo2().uordblks); };
  for (const auto& command : checker->catalogue)
    if (static_cast<int>(command.type) <= static_cast<int>(ActionType::Accessory))
      for (const auto& unit : command.units) {
        const size_t piece = unit.args.find('_');
        const char gender = piece != std::string::npos && piece + 1 < unit.args.size() ? unit.args[piece + 1] : 0;
        if (gender == 'm') continue;
        const size_t from = lines().size();
        Call("UpdateAllParts", unit.args);
        ASSERT_EQ(WaitFor("UpdateAllParts", from).rfind("Complete", 0), 0u) << unit.args;
      }
  bridge->lines.clear();
  const size_t warm = checker->updatesAnswered();
  Dev(ActionType::DevRandomAvatar, "RandomAvatar", "3");
  ASSERT_TRUE(checker->seriesRunning());
  std::vector<long long> at(201, -1);
  size_t complete = 0, failed = 0;
  bool dressed = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        // What the test itself keeps (the lines, the log) does not grow with the series.
        for (const auto& line : lines()) {
          complete += line.rfind("Complete;AvatarSceneManager;UpdateAllParts;", 0) == 0;
          failed += line.rfind("Error;AvatarSceneManager;UpdateAllParts;", 0) == 0;
        }
        dressed = dressed || Logged("RandomAvatar: 200 avatars dressed");
        bridge->lines.clear();
        log.Clear();
        const size_t answered = checker->updatesAnswered() - warm;
        if (answered < at.size() && at[answered] < 0) at[answered] = heap();
        return !checker->seriesRunning();
      },
      200 * 120));
  EXPECT_EQ(checker->updatesAnswered() - warm, 200u);
  EXPECT_EQ(complete, 200u);
  EXPECT_EQ(failed, 0u);
  EXPECT_TRUE(dressed);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator is not the one mallinfo2 reports
  EXPECT_LT(at[200] - at[10], kMargin) << "after the 10th: " << at[10] << ", after the 200th: " << at[200];
#endif
}
