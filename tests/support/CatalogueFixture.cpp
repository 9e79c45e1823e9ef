/*
 * Builds small asset bundles in code, publishes them as a catalogue folder and lets a scene
 * download them over loopback HTTP. The constructor redirects the engine's shared settings to a
 * temporary cache and short time-outs, and the destructor puts them back. A test calls either
 * Publish or Serve to start the server, then sends commands and steps frames with RunUntil or
 * WaitFor until the answer arrives. The sample fixture does this with a catalogue generated
 * beforehand and leaves the test with a loaded avatar.
 */
#include "tests/support/CatalogueFixture.h"


#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "assets/AvatarCommonAsset.h"
#include "avatar/Avatar.h"
#include "engine/content/TemplateWriter.h"
#include "engine/core/Scene.h"
#include "scene/SceneTypes.h"
#include "tools/avatar-bundle/CatalogueWriter.h"

namespace avs::testing {
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Builds an object tree in a throwaway scene and returns its serialised bytes. A write failure is
// recorded with EXPECT, since gtest's ASSERT cannot be used in a function that returns a value;
// the caller then gets an empty entry and the test is marked failed.
std::vector<uint8_t> WriteTemplate(const std::function<void(engine::Scene&, engine::GameObject&)>& build,
                                   const std::string& rootName) {
  SceneTypes::Register();
  engine::Scene scene(false);
  engine::GameObject& root = scene.CreateGameObject(rootName);
  build(scene, root);
  auto bytes = engine::TemplateWriter::Write(root);
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? *bytes : std::vector<uint8_t>();
}

}  // namespace

// Holds one lazy entry for each of three load types: on common load, on avatar activation and
// none. Their bundle and entry names must match the DataBundle calls in the fixture's constructor,
// for example "lazy_play" with "play.json".
BundleSource CommonBundle() {
  BundleSource b{"common", {}, {}};
  b.entries["avatarcommonasset.prefab"] = WriteTemplate(
      [](engine::Scene&, engine::GameObject& root) {
        auto& common = root.AddComponent<AvatarCommonAsset>();
        common.assetBundleSettings = FrameworkSettings{1, 0, 3};
        common.lazy = {
            {"lazy_play", "play.json", AvatarLazyAsset::ComponentType::AvatarPlayVariant, AvatarLazyAsset::LoadType::OnCommonLoad},
            {"lazy_persona", "persona.json", AvatarLazyAsset::ComponentType::AvatarPersonaVariant,
             AvatarLazyAsset::LoadType::OnAvatarActive},
            {"lazy_none", "none.json", AvatarLazyAsset::ComponentType::PhotoBoothVariant, AvatarLazyAsset::LoadType::None},
        };
      },
      "AvatarCommonAsset");
  return b;
}

// Lists "common" as its dependency, so a catalogue that contains this bundle needs the common one
// too.
BundleSource AvatarModelBundle(const std::string& name) {
  BundleSource b{name, {"common"}, {}};
  b.entries["avatar.prefab"] = WriteTemplate(
      [](engine::Scene& scene, engine::GameObject& root) {
        root.AddComponent<Avatar>().isPlimo = false;  // needs no parts controllers
        scene.CreateGameObject("Hips", &root.transform());
      },
      "Avatar");
  return b;
}

// The prefab is a bare root object named after the bundle, enough for tests that need a part to
// load but not to show anything.
BundleSource PartBundle(const std::string& bundle, const std::string& asset) {
  BundleSource b{bundle, {}, {}};
  b.entries[asset] = WriteTemplate([](engine::Scene&, engine::GameObject&) {}, bundle);
  return b;
}

// The entry is JSON with the given type name and an empty "fields" object, so no field values are
// supplied.
BundleSource DataBundle(const std::string& bundle, const std::string& entry, const std::string& type) {
  BundleSource b{bundle, {}, {}};
  b.entries[entry] = Bytes(nlohmann::json{{"type", type}, {"fields", nlohmann::json::object()}}.dump());
  return b;
}

// The settings are copied in the initialiser list, before the body changes them. The request
// handler reads `folder` anew for each request, which is why Serve can point the same server at
// another catalogue; a file that cannot be opened gives no value, which the server answers with
// 404.
CatalogueFixture::CatalogueFixture()
    : saved_(engine::Settings::Current()),
      server_(R"(/Android/(.+))", [this](const std::string& file) -> std::optional<std::string> {
        std::ifstream in(folder / file, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }) {
  root = temp_.path();
  cache = root / "cache";
  folder = root / "catalogue" / "Android";
  engine::Settings::Current().cacheFolder = cache.string();
  engine::Settings::Current().connectTimeoutSeconds = 2;
  engine::Settings::Current().totalTimeoutSeconds = 2;
  bundles = {CommonBundle(), AvatarModelBundle(), PartBundle("hair_f_0001", "hair_f_0001.prefab"),
             PartBundle("body_f_0001", "body_f_0001_01.prefab"), PartBundle("vrm_a_0001", "model.prefab"),
             DataBundle("lazy_play", "play.json", "AvatarPlayVariant"),
             DataBundle("lazy_persona", "persona.json", "AvatarPersonaVariant"),
             DataBundle("lazy_none", "none.json", "PhotoBoothVariant")};

  // One request per connection: idle keep-alive connections would hold the server's teardown.
  server_.loopback().server().set_keep_alive_max_count(1);
  // Longer than the client's 2 second limits set above, so a stalled file runs into the time-out
  // before its answer comes.
  server_.stallSeconds = 4;
}

// Transfers are aborted while the server and the temporary folder still exist, as members are
// destroyed only after this body. The settings are shared by the whole process, so without the
// restore later tests would inherit this cache path and these time-outs.
CatalogueFixture::~CatalogueFixture() {
  engine::WebClient::Main().AbortAll();
  engine::Settings::Current() = saved_;
}

// The catalogue is finished before the server starts, so no request can meet a half-written
// folder. Changes to `bundles` after this call have no effect on what is served.
void CatalogueFixture::Publish() {
  CatalogueWriter writer(root / "catalogue");
  for (const auto& b : bundles) {
    auto added = writer.Add(b);
    ASSERT_TRUE(added) << added.error();
  }
  auto finished = writer.Finish();
  ASSERT_TRUE(finished) << finished.error();
  ASSERT_TRUE(server_.Start());
}

// Semicolons separate the fields: first the model's bundle and asset, then the parts, then
// name:value settings. Within the parts field, colons separate the parts and each part is
// slot,bundle,asset.
const std::string kExampleAvatar =
    "avatar_f_model,Avatar.prefab;Mouth,mouth_f_0001,mouth_f_0001_01.prefab:Head,head_f_0001,head_f_0001_01.prefab:"
    "Tops,tops_f_0002,tops_f_0002_01.prefab:Bottoms,bottoms_f_0002,bottoms_f_0002_01.prefab:"
    "Body,body_f_0001,body_f_0001_01.prefab:Eye,eye_f_0001_01,eye_f_0001_01_01.prefab:"
    "Hair,hair_f_0002,hair_f_0002.prefab;SetBoneScale:f_Small;SetGender:Female";

void SampleAvatarFixture::SetUp() {
  const char* binary = std::getenv("AVS_BINARY_DIR");
  const fs::path catalogue = fs::path(binary ? binary : "build") / "catalogue" / "Android";
  // The platform folder must itself contain an entry named "Android"; the folder alone does not
  // count as a generated catalogue. GTEST_SKIP returns from SetUp here.
  if (!fs::exists(catalogue / "Android")) GTEST_SKIP() << "no sample catalogue at " << catalogue;
  Serve(catalogue);
  Call("InitAssetBundle", baseUrl());
  // rfind with position 0 matches only at the start of the line. The empty string that WaitFor
  // gives when it runs out of frames fails the check as well.
  ASSERT_EQ(WaitFor("InitAssetBundle").rfind("Complete", 0), 0u);
  // Every lazy asset of the common load first (the play and persona assets, so that the avatar moves
  // by its controller from the start; the gift and karaoke assets).
  size_t expected = 0;
  // Adds 1 for each entry whose comparison is true.
  for (const auto& loader : manager.common()->lazy) expected += loader.load == AvatarLazyAsset::LoadType::OnCommonLoad;
  auto arrived = [&] {
    size_t n = 0;
    for (const auto& line : lines()) n += line.find(";LoadLazy;") != std::string::npos;
    return n;
  };
  ASSERT_TRUE(RunUntil([&] { return arrived() >= expected; }));
  // The avatar's frames from its first to its answer do not depend on how fast the workers run
  // (the blinker runs from the first).
  steadyTasks = true;
  Call("LoadAvatarModel", kExampleAvatar);
  const std::string answer = WaitFor("LoadAvatarModel");
  steadyTasks = false;
  ASSERT_EQ(answer.rfind("Complete", 0), 0u);
}

// Sets the folder before the server starts, so no handler reads the path while it changes.
void CatalogueFixture::Serve(const fs::path& platformFolder) {
  folder = platformFolder;
  ASSERT_TRUE(server_.Start());
}

std::string CatalogueFixture::baseUrl() const { return server_.Url("/Android"); }

// Tests `done` before each frame and once more after the last, so a result produced by the final
// frame still counts. If it holds at the outset, no frame runs. The default of 900 frames is 15
// seconds of player time. The network wait lasts at most about one frame and is skipped when the
// client is idle.
bool CatalogueFixture::RunUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    if (engine::WebClient::Main().busy()) engine::WebClient::Main().WaitForActivity(1.0 / 60);
    if (steadyTasks) engine::WebClient::Main().WaitForTasks(10);
    player.Step(1.0f / 60.0f);
  }
  return done();
}

// Returns the first match at or after index `from`, or an empty string when the frames run out.
// With `from` at 0, a line from an earlier call of the same method matches at once; pass the line
// count taken before the call to wait for a new one. The semicolons around the name keep it from
// matching inside a longer one.
std::string CatalogueFixture::WaitFor(const std::string& method, size_t from, int maxFrames) {
  std::string found;
  RunUntil(
      [&] {
        for (size_t i = from; i < lines().size(); ++i)
          if (lines()[i].find(";" + method + ";") != std::string::npos) {
            found = lines()[i];
            return true;
          }
        return false;
      },
      maxFrames);
  return found;
}

}  // namespace avs::testing
