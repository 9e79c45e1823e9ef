#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bundles/AssetBundleManager.h"
#include "engine/bundles/BundleFormat.h"
#include "engine/bundles/DownloadCache.h"
#include "engine/content/DataAsset.h"
#include "engine/content/DataAssetRegistry.h"
#include "engine/content/Prefab.h"
#include "engine/content/TemplateWriter.h"
#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/core/TypeInfo.h"
#include "engine/log/Debug.h"
#include "engine/net/WebClient.h"
#include "tests/engine/bundles/BundleCatalogueServer.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Fault = avs::testing::BundleCatalogueServer::Fault;
using OperationPtr = AssetBundleManager::OperationPtr;

// A component and a data record that refer to a data asset by name (resolved by the manager in the
// bundle and its dependencies).
class PaletteUser : public Behaviour {
  ENGINE_COMPONENT(PaletteUser)
 public:
  std::shared_ptr<DataAsset> palette;
};
struct PaletteStyle : DataAsset {
  ENGINE_RECORD(PaletteStyle)
  const TypeInfo* recordType() const override { return &StaticType(); }
  std::shared_ptr<DataAsset> palette;
};
const TypeInfo& PaletteUser::StaticType() {
  static const TypeInfo t =
      TypeBuilder<PaletteUser>("BmPaletteUser").Base<Behaviour>().Field("palette", &PaletteUser::palette).Build();
  return t;
}
const TypeInfo& PaletteStyle::StaticType() {
  static const TypeInfo t = TypeBuilder<PaletteStyle>("BmPaletteStyle").Field("palette", &PaletteStyle::palette).Build();
  return t;
}

// The files in `folder` once the cache's deletes have run.
size_t CountFiles(const fs::path& folder) {
  DownloadCache::WaitForRemovals();
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::string Template(const std::string& rootName, bool usesPalette) {
  Scene scene(false);
  GameObject& root = scene.CreateGameObject(rootName);
  scene.CreateGameObject("child", &root.transform());
  if (usesPalette) {
    auto palette = std::make_shared<DataAsset>();
    palette->name = "palette.json";
    root.AddComponent<PaletteUser>().palette = palette;
  }
  auto bytes = TemplateWriter::Write(root);
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

class AssetBundleManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TypeRegistry::Register(PaletteUser::StaticType());
    DataAssetRegistry::Register<PaletteStyle>();
    saved_ = Settings::Current();
    cache_ = temp_.path() / "cache";

    catalogue_.Put("base", {{"palette.json", R"({"colors": ["red", "green"]})"}});
    catalogue_.Put("hair",
                   {{"hair.prefab", Template("hair", true)},
                    {"style.json", R"({"type": "BmPaletteStyle", "fields": {"palette": {"data": "palette.json"}}})"},
                    {"broken.json", R"({"type": "BmPaletteStyle", "fields": {"palette": {"data": "missing.json"}}})"}},
                   {"base"});
    catalogue_.Put("solo", {{"solo.prefab", Template("solo", false)}});
    catalogue_.Put("vrm_a_secret", {{"secret.prefab", Template("secret", false)}}, {}, true);
    ASSERT_TRUE(catalogue_.Start());
  }
  void TearDown() override { Settings::Current() = saved_; }

  std::unique_ptr<AssetBundleManager> NewManager(std::string baseUrl = {}) {
    auto m = std::make_unique<AssetBundleManager>(web_);
    m->SetCacheFolder(cache_.string());
    m->SetProtectedBundles(avs::testing::BundleCatalogueServer::Protection(decrypts_));
    auto set = m->SetBaseDownloadingURL(baseUrl.empty() ? catalogue_.BaseUrl() : baseUrl);
    EXPECT_TRUE(set) << set.error();
    return m;
  }

  // Frames as the engine runs them: poll, then wait up to one frame time for the network.
  bool Run(const std::function<bool()>& done, int maxFrames = 900) {
    for (int frame = 0; frame < maxFrames; ++frame) {
      web_.Poll();
      if (done()) return true;
      web_.WaitForActivity(1.0 / 60);
    }
    return false;
  }
  OperationPtr Wait(OperationPtr op) {
    EXPECT_TRUE(Run([&] { return op->done; }));
    return op;
  }
  std::unique_ptr<AssetBundleManager> Ready() {
    auto m = NewManager();
    auto op = Wait(m->Initialize());
    EXPECT_TRUE(op->error.empty()) << op->error;
    return m;
  }
  OperationPtr Load(AssetBundleManager& m, const std::string& bundle, const std::string& asset, bool wantTemplate = true) {
    return Wait(m.LoadAsset(bundle, asset, wantTemplate));
  }

  Settings saved_;
  avs::testing::TempFolder temp_{"bundlemgr"};
  fs::path cache_;
  avs::testing::BundleCatalogueServer catalogue_;
  // After the server, so that its connections close first.
  WebClient web_;
  std::shared_ptr<int> decrypts_ = std::make_shared<int>(0);
};

TEST_F(AssetBundleManagerTest, LoadsEntriesWithTheirDependencies) {
  auto m = Ready();
  OperationPtr hair = m->LoadAsset("hair", "hair.prefab", true);
  EXPECT_FALSE(hair->done);  // answered from a later Poll, never inside the call
  Wait(hair);
  ASSERT_TRUE(hair->error.empty()) << hair->error;
  auto prefab = std::dynamic_pointer_cast<Prefab>(hair->asset);
  ASSERT_TRUE(prefab);
  auto* user = prefab->GetComponent<PaletteUser>();
  ASSERT_TRUE(user && user->palette);
  EXPECT_EQ(user->palette->name, "palette.json");  // found in the dependency "base"
  EXPECT_EQ(user->palette->json["colors"][1], "green");

  OperationPtr style = m->LoadAsset("hair", "style.json", false);
  EXPECT_FALSE(style->done);
  Wait(style);
  auto record = std::dynamic_pointer_cast<PaletteStyle>(style->asset);
  ASSERT_TRUE(record) << style->error;
  EXPECT_EQ(record->palette, user->palette);  // one asset per entry, shared
  EXPECT_EQ(Load(*m, "hair", "hair.prefab")->asset, hair->asset);
  EXPECT_EQ(Load(*m, "hair", "HAIR.PREFAB")->asset, hair->asset);
  EXPECT_EQ(catalogue_.Hits("base"), 1);
  EXPECT_EQ(catalogue_.Hits("hair"), 1);

  struct Case {
    std::string bundle, asset;
    bool wantTemplate;
    std::string error;
  } failures[] = {
      {"hair", "none.prefab", true, "has no entry \"none.prefab\""},
      {"style", "style.json", false, "\"style\" is not listed"},
      {"hair", "style.json", true, "is not a model template"},
      {"hair", "broken.json", false, "missing.json"},
  };
  for (const Case& c : failures) {
    OperationPtr op = Load(*m, c.bundle, c.asset, c.wantTemplate);
    EXPECT_FALSE(op->asset) << c.asset;
    EXPECT_NE(op->error.find(c.error), std::string::npos) << op->error;
  }
  EXPECT_FALSE(m->busy());

  // A protected bundle the server sends plain is loaded as it is.
  std::string file = catalogue_.File("vrm_a_secret");
  std::vector<uint8_t> plain(file.begin(), file.end());
  avs::testing::BundleCatalogueServer::Scramble(plain);
  catalogue_.Overwrite("vrm_a_secret", std::string(plain.begin(), plain.end()));
  OperationPtr secret = Load(*m, "vrm_a_secret", "secret.prefab");
  EXPECT_TRUE(secret->asset) << secret->error;

  // Unload drops the bundle and its assets: the next load reads the cached copy into a new asset.
  m->Unload("hair");
  OperationPtr again = Load(*m, "hair", "hair.prefab");
  ASSERT_TRUE(again->asset) << again->error;
  EXPECT_NE(again->asset, hair->asset);
  EXPECT_EQ(catalogue_.Hits("hair"), 1);
}

// Prefetch reads a bundle and its dependencies ahead (asked before the manifest, it waits for it):
// the load that follows makes no request of its own. Names that are unsafe or not listed fetch
// nothing, and a bundle whose prefetch failed is read again by the load that needs it.
TEST_F(AssetBundleManagerTest, PrefetchedBundlesServeTheLoadThatFollows) {
  auto m = NewManager();
  OperationPtr manifest = m->Initialize();
  m->Prefetch("hair");
  for (const char* ignored : {"../hair", "unlisted"}) m->Prefetch(ignored);
  EXPECT_TRUE(Run([&] { return manifest->done && !m->busy(); }));
  EXPECT_EQ(catalogue_.Hits("hair"), 1);
  EXPECT_EQ(catalogue_.Hits("base"), 1);
  EXPECT_EQ(catalogue_.TotalHits(), 3);  // and the manifest
  m->SetBuildShare(std::chrono::seconds(10));  // a slow build is not held back to the Poll after
  OperationPtr hair = m->LoadAsset("hair", "hair.prefab", true);
  EXPECT_FALSE(hair->done);  // still answered from a later Poll
  web_.Poll();
  ASSERT_TRUE(hair->done);
  EXPECT_TRUE(hair->asset) << hair->error;
  EXPECT_EQ(catalogue_.Hits("hair"), 1);

  catalogue_.SetFault("solo", Fault::NotFound);
  m->Prefetch("solo");
  EXPECT_TRUE(Run([&] { return !m->busy(); }));
  catalogue_.SetFault("solo", Fault::None);
  EXPECT_TRUE(Load(*m, "solo", "solo.prefab")->asset);
  EXPECT_EQ(catalogue_.Hits("solo"), 2);
}

// Building is spread over Polls: with no share at all, a Poll builds one entry, its load answers
// from the next Poll, which builds nothing more, and the loads answer in the order they became ready.
TEST_F(AssetBundleManagerTest, BuildsSpreadOverPollsAnswerInTurn) {
  auto m = Ready();
  m->Prefetch("hair");
  m->Prefetch("solo");
  EXPECT_TRUE(Run([&] { return !m->busy(); }));
  m->SetBuildShare(std::chrono::microseconds(0));
  std::vector<std::pair<std::string, int>> answers;  // entry, Poll
  int poll = 0;
  for (auto [bundle, entry] : {std::pair{"hair", "hair.prefab"}, {"solo", "solo.prefab"}, {"hair", "style.json"}})
    m->LoadAsset(bundle, entry, false)->onDone = [&, entry = std::string(entry)](AssetBundleManager::Operation& op) {
      EXPECT_TRUE(op.asset) << op.error;
      answers.emplace_back(entry, poll);
    };
  for (poll = 1; poll <= 8 && m->busy(); ++poll) web_.Poll();
  EXPECT_EQ(answers,
            (std::vector<std::pair<std::string, int>>{{"hair.prefab", 2}, {"solo.prefab", 4}, {"style.json", 6}}));
}

TEST_F(AssetBundleManagerTest, CachedBundlesAreReusedCheckedAndPruned) {
  {
    auto m = Ready();
    for (auto [bundle, asset] : {std::pair{"hair", "hair.prefab"}, {"solo", "solo.prefab"}, {"vrm_a_secret", "secret.prefab"}})
      EXPECT_TRUE(Load(*m, bundle, asset)->asset) << bundle;
  }
  EXPECT_EQ(*decrypts_, 1);
  const int manifestHits = catalogue_.Hits("Android");

  // A second manager over the same folder fetches only the manifest and the protected bundle.
  auto m = Ready();
  for (auto [bundle, asset] : {std::pair{"hair", "hair.prefab"}, {"solo", "solo.prefab"}, {"vrm_a_secret", "secret.prefab"}})
    EXPECT_TRUE(Load(*m, bundle, asset)->asset) << bundle;
  EXPECT_EQ(catalogue_.Hits("Android"), manifestHits + 1);
  EXPECT_EQ(catalogue_.Hits("vrm_a_secret"), 2);
  EXPECT_EQ(*decrypts_, 2);
  for (const char* bundle : {"base", "hair", "solo"}) EXPECT_EQ(catalogue_.Hits(bundle), 1) << bundle;

  // A new hash is fetched again and replaces the old copy; a damaged copy is fetched again.
  catalogue_.Put("solo", {{"solo.prefab", Template("solo", false)}, {"extra.json", "{}"}});
  std::string hairFile = catalogue_.File("hair");
  fs::path hairCopy = DownloadCache(cache_).PathOf("hair", BundleManifest::HashOf(
      std::span(reinterpret_cast<const uint8_t*>(hairFile.data()), hairFile.size())));
  ASSERT_TRUE(fs::exists(hairCopy));
  std::string damaged = hairFile;
  damaged[damaged.size() - 1] ^= 0x20;
  std::ofstream(hairCopy, std::ios::binary | std::ios::trunc) << damaged;
  const size_t entriesBefore = CountFiles(cache_);

  Debug::Capture log;
  auto fresh = Ready();
  EXPECT_TRUE(Load(*fresh, "solo", "extra.json", false)->asset);
  EXPECT_TRUE(Load(*fresh, "hair", "hair.prefab")->asset);
  EXPECT_EQ(catalogue_.Hits("solo"), 2);
  EXPECT_EQ(catalogue_.Hits("hair"), 2);
  EXPECT_EQ(catalogue_.Hits("base"), 1);
  EXPECT_TRUE(log.Contains("does not match its hash"));
  EXPECT_EQ(CountFiles(cache_), entriesBefore + 1);  // both versions of "solo"

  // Pruning by age (the file times are the last uses) and of superseded versions, then emptying.
  fs::last_write_time(hairCopy, fs::file_time_type::clock::now() - std::chrono::hours(48));
  fresh->PruneCache(24 * 3600);
  DownloadCache::WaitForRemovals();
  EXPECT_FALSE(fs::exists(hairCopy));
  EXPECT_EQ(CountFiles(cache_), entriesBefore - 1);
  std::ofstream(cache_ / "notes.txt") << "not ours";
  fresh->PruneCache(-1);
  EXPECT_EQ(CountFiles(cache_), 1u);  // only notes.txt
}

TEST_F(AssetBundleManagerTest, EachFailureIsReportedOnceAndTheNextLoadWorks) {
  Settings::Current().totalTimeoutSeconds = 1.0;
  Debug::Capture quiet;
  // Files the manifest lists as they are: a protected one that is not encrypted data, and a
  // container cut short.
  catalogue_.PutFile("vrm_a_broken", std::string(200, 'z'));
  catalogue_.PutFile("truncated", catalogue_.File("solo").substr(0, 100));
  auto m = Ready();
  struct Case {
    const char* what;
    Fault fault;         // set on the bundle the next load uses
    std::string bundle;  // what the failing load asks for
    std::string error;
    bool fetches = true;
  } cases[] = {
      {"404", Fault::NotFound, "solo", "HTTP status 404"},
      {"500", Fault::ServerError, "solo", "HTTP status 500"},
      {"dropped mid-body", Fault::DropMidBody, "solo", "download failed"},
      {"stall past the time-out", Fault::Stall, "solo", "download failed"},
      {"short body", Fault::ShortBody, "solo", "does not match the manifest's hash"},
      {"hash mismatch", Fault::Corrupt, "solo", "does not match the manifest's hash"},
      {"endless body", Fault::Endless, "solo", "larger than the limit of " + std::to_string(catalogue_.File("solo").size())},
      {"truncated protected bundle", Fault::ShortBody, "vrm_a_secret", "does not match the manifest's hash"},
      {"protected bundle that does not decrypt", Fault::None, "vrm_a_broken", "Invalid bundle"},
      {"truncated container", Fault::None, "truncated", "100 bytes of"},
      {"../ in the name", Fault::None, "../solo", "refused bundle name", false},
      {"%2e%2e in the name", Fault::None, "%2e%2e/solo", "refused bundle name", false},
      {"query in the name", Fault::None, "solo?x=1", "refused bundle name", false},
      {"backslash in the name", Fault::None, "a\\solo", "refused bundle name", false},
      {"leading slash", Fault::None, "/solo", "refused bundle name", false},
      {"control character", Fault::None, "so\nlo", "refused bundle name", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m->Unload("solo");
    m->PruneCache(-1);
    const std::string good = c.bundle.rfind("vrm_a_", 0) == 0 ? "vrm_a_secret" : "solo";
    const std::string asset = good == "solo" ? "solo.prefab" : "secret.prefab";
    catalogue_.SetFault(good, c.fault);
    const int hits = catalogue_.TotalHits();
    int calls = 0;
    OperationPtr op = m->LoadAsset(c.bundle, asset, true);
    op->onDone = [&](AssetBundleManager::Operation&) { ++calls; };
    Wait(op);
    Run([] { return false; }, 3);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(op->asset);
    EXPECT_NE(op->error.find(c.error), std::string::npos) << op->error;
    if (!c.fetches) EXPECT_EQ(catalogue_.TotalHits(), hits);

    catalogue_.SetFault(good, Fault::None);
    OperationPtr next = Load(*m, good, asset);
    EXPECT_TRUE(next->asset) << next->error;
  }
  // A manifest that lists the right hash with a wrong size: the download does not match it.
  const size_t size = catalogue_.File("solo").size();
  catalogue_.Relist("solo", size + 1);
  m->Unload("solo");
  m->PruneCache(-1);
  m = Ready();
  OperationPtr misListed = Load(*m, "solo", "solo.prefab");
  EXPECT_FALSE(misListed->asset);
  EXPECT_NE(misListed->error.find("size does not match the manifest's (" + std::to_string(size) + " bytes received"),
            std::string::npos)
      << misListed->error;
  catalogue_.Relist("solo", size);
  m = Ready();
  OperationPtr badAsset = Load(*m, "solo", "solo\x01.prefab");
  EXPECT_NE(badAsset->error.find("refused asset name"), std::string::npos) << badAsset->error;
  EXPECT_FALSE(m->busy());
}

TEST_F(AssetBundleManagerTest, ConcurrentLoadsShareOneDownload) {
  auto m = Ready();
  std::vector<OperationPtr> ops;
  for (int i = 0; i < 3; ++i) ops.push_back(m->LoadAsset("solo", "solo.prefab", true));
  ops.push_back(m->LoadAsset("hair", "hair.prefab", true));
  ops.push_back(m->LoadAsset("base", "palette.json", false));  // also needed by "hair"
  EXPECT_TRUE(m->busy());
  ASSERT_TRUE(Run([&] { return std::all_of(ops.begin(), ops.end(), [](auto& op) { return op->done; }); }));
  for (const auto& op : ops) EXPECT_TRUE(op->asset) << op->error;
  EXPECT_EQ(ops[0]->asset, ops[1]->asset);
  EXPECT_EQ(ops[0]->asset, ops[2]->asset);
  EXPECT_EQ(catalogue_.Hits("solo"), 1);
  EXPECT_EQ(catalogue_.Hits("base"), 1);
  EXPECT_FALSE(m->busy());
}

TEST_F(AssetBundleManagerTest, ClearFailsEveryPendingOperation) {
  catalogue_.SetFault("solo", Fault::Stall);
  auto m = Ready();
  OperationPtr stalled = m->LoadAsset("solo", "solo.prefab", true);
  ASSERT_TRUE(Run([&] { return catalogue_.Hits("solo") == 1; }));
  EXPECT_TRUE(m->busy());

  // A load waiting for a manifest that never arrives ends too.
  catalogue_.SetFault("Android", Fault::Stall);
  auto other = NewManager();
  OperationPtr init = other->Initialize();
  OperationPtr waiting = other->LoadAsset("solo", "solo.prefab", true);

  Debug::Capture log;
  int calls = 0;
  stalled->onDone = [&](AssetBundleManager::Operation&) { ++calls; };
  m->Clear();
  other->Clear();
  EXPECT_EQ(calls, 1);
  for (const auto& op : {stalled, init, waiting}) {
    EXPECT_TRUE(op->done);
    EXPECT_FALSE(op->asset);
    EXPECT_NE(op->error.find("cleared"), std::string::npos) << op->error;
  }
  ASSERT_GE(log.lines().size(), 3u);
  EXPECT_EQ(log.lines()[0].text, "Clear all working cache.");
  EXPECT_EQ(log.lines()[1].text, "Unload all assets forcedly.");
  EXPECT_EQ(log.lines()[2].text, "Destroy handler.");
  EXPECT_FALSE(m->hasManifest());
  EXPECT_FALSE(m->busy());
  EXPECT_FALSE(other->busy());

  // After clearing there is no manifest: a load fails at once instead of waiting.
  OperationPtr after = Load(*m, "solo", "solo.prefab");
  EXPECT_NE(after->error.find("no manifest"), std::string::npos) << after->error;
  catalogue_.SetFault("Android", Fault::None);
  catalogue_.SetFault("solo", Fault::None);
  EXPECT_TRUE(Wait(m->Initialize())->error.empty());
  EXPECT_TRUE(Load(*m, "solo", "solo.prefab")->asset);

  // A completion that clears the manager, while other loads wait for the same bundles, and one that
  // starts a new load.
  EXPECT_TRUE(Wait(m->Initialize())->error.empty());
  m->PruneCache(-1);
  OperationPtr reload;
  std::vector<OperationPtr> ops;
  for (int i = 0; i < 3; ++i) ops.push_back(m->LoadAsset("hair", "hair.prefab", true));
  ops[0]->onDone = [&](AssetBundleManager::Operation&) { m->Clear(); };
  ops[1]->onDone = [&](AssetBundleManager::Operation&) { reload = m->LoadAsset("solo", "solo.prefab", true); };
  ASSERT_TRUE(Run([&] { return ops[0]->done; }));
  EXPECT_TRUE(ops[0]->asset);
  for (int i = 1; i < 3; ++i) EXPECT_NE(ops[size_t(i)]->error.find("cleared"), std::string::npos) << ops[size_t(i)]->error;
  ASSERT_TRUE(reload);
  EXPECT_NE(Wait(reload)->error.find("no manifest"), std::string::npos) << reload->error;
  EXPECT_FALSE(m->busy());

  // A manager destroyed with work in flight ends it; later frames reach nothing of it.
  catalogue_.SetFault("solo", Fault::Stall);
  auto doomed = Ready();
  m->PruneCache(-1);
  const int soloHits = catalogue_.Hits("solo");
  OperationPtr orphan = doomed->LoadAsset("solo", "solo.prefab", true);
  ASSERT_TRUE(Run([&] { return catalogue_.Hits("solo") == soloHits + 1; }));
  doomed.reset();
  EXPECT_TRUE(orphan->done);
  EXPECT_FALSE(orphan->error.empty());
  Run([] { return false; }, 3);
}

// A Clear leaves the built assets of its bundles to the next Polls (freeing them took a frame's
// time), unless the manager goes first: then they go with it, and no later Poll reaches it.
TEST_F(AssetBundleManagerTest, AClearFreesItsAssetsOverTheNextPolls) {
  for (bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "manager destroyed" : "manager kept");
    auto m = Ready();
    std::weak_ptr<Asset> hair = Load(*m, "hair", "hair.prefab")->asset;
    std::weak_ptr<Asset> palette = Load(*m, "base", "palette.json", false)->asset;
    std::weak_ptr<Asset> style = Load(*m, "hair", "style.json", false)->asset;
    ASSERT_FALSE(hair.expired() || palette.expired() || style.expired());
    m->Clear();
    EXPECT_FALSE(hair.expired());
    if (destroyed) m.reset();
    EXPECT_TRUE(Run([&] { return hair.expired() && palette.expired() && style.expired(); }, destroyed ? 1 : 30));
    Run([] { return false; }, 3);
    if (m) EXPECT_TRUE(Load(*m, "hair", "hair.prefab")->error.find("no manifest") != std::string::npos);
  }
}

TEST_F(AssetBundleManagerTest, BaseUrlsAndLogging) {
  AssetBundleManager m(web_);
  struct Case {
    std::string url;
    bool accepted;
    std::string stored;
  } urls[] = {
      {"http://host/Android", true, "http://host/Android/"},
      {"https://host/a/", true, "https://host/a/"},
      {"file:///data/catalogue", true, "file:///data/catalogue/"},
      {"odr://pack", false, ""},
      {"RES://bundles", false, ""},
      {"ftp://host/a", false, ""},
      {"host/a", false, ""},
      {"", false, ""},
  };
  for (const Case& c : urls) {
    auto set = m.SetBaseDownloadingURL(c.url);
    EXPECT_EQ(set.ok(), c.accepted) << c.url;
    if (c.accepted) EXPECT_EQ(m.baseDownloadingURL(), c.stored);
    else
      EXPECT_FALSE(set.error().empty());
  }
  EXPECT_NE(Wait(m.LoadAsset("solo", "solo.prefab", true))->error.find("no manifest"), std::string::npos);

  // A catalogue folder on disk, over file URLs.
  fs::path folder = cache_.parent_path() / "catalogue";
  fs::create_directories(folder);
  for (const char* name : {"Android", "solo"}) std::ofstream(folder / name, std::ios::binary) << catalogue_.File(name);
  auto local = NewManager("file://" + folder.string());
  EXPECT_TRUE(Wait(local->Initialize())->error.empty());
  EXPECT_TRUE(Load(*local, "solo", "solo.prefab")->asset);
  EXPECT_EQ(catalogue_.Hits("solo"), 0);

  // JustErrors: a successful load writes nothing; All: progress lines with the bundle and source.
  // Credentials in the base URL never reach the log.
  const std::string secretUrl = "http://user:hunter2@127.0.0.1:" + std::to_string(catalogue_.loopback().port()) + "/cat";
  {
    Debug::Capture log;
    auto quiet = NewManager(secretUrl);
    Wait(quiet->Initialize());
    EXPECT_TRUE(Load(*quiet, "solo", "solo.prefab")->asset);
    EXPECT_TRUE(log.lines().empty());
  }
  Debug::Capture log;
  auto loud = NewManager(secretUrl);
  loud->SetLogMode(AssetBundleManager::LogMode::All);
  Wait(loud->Initialize());
  EXPECT_TRUE(Load(*loud, "solo", "solo.prefab")->asset);
  EXPECT_TRUE(Load(*loud, "vrm_a_secret", "secret.prefab")->asset);
  catalogue_.SetFault("hair", Fault::NotFound);
  EXPECT_FALSE(Load(*loud, "hair", "hair.prefab")->asset);
  EXPECT_TRUE(log.Contains("bundle \"solo\""));
  EXPECT_TRUE(log.Contains("from cache"));
  EXPECT_TRUE(log.Contains("from network, decrypted"));
  EXPECT_TRUE(log.ContainsError("bundle \"hair\": download failed: HTTP status 404"));
  for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("hunter2"), std::string::npos) << line.text;
}

// Bundles are read, checked, decrypted and opened on worker threads: the same outcomes and texts
// as those read on the engine thread (the engine-thread decryption hook), handled there.
TEST_F(AssetBundleManagerTest, LargeBundlesTakeTheWorkersWithTheSameOutcomes) {
  std::string padding(96 * 1024, '\0');
  uint32_t seed = 7;
  for (char& c : padding) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);  // does not compress
  catalogue_.Put("large", {{"palette.json", R"({"colors": ["blue"]})"}, {"padding.bin", padding}});
  catalogue_.Put("vrm_a_large", {{"secret.prefab", Template("secret", false)}, {"padding.bin", padding}}, {}, true);
  auto offThread = [](bool works) {
    AssetBundleManager::ProtectedBundles p = avs::testing::BundleCatalogueServer::Protection(std::make_shared<int>(0));
    p.decryptor = [works](std::string_view) -> AssetBundleManager::ProtectedBundles::Decryptor {
      return [works](std::vector<uint8_t>& bytes) -> Result<void> {
        if (works) avs::testing::BundleCatalogueServer::Scramble(bytes);
        if (works && BundleFormat::HasSignature(bytes)) return {};
        return Fail("Invalid bundle: vrm_a_large");
      };
    };
    return p;
  };
  {
    auto m = Ready();
    m->SetProtectedBundles(offThread(true));
    EXPECT_TRUE(Load(*m, "large", "palette.json", false)->asset);
    EXPECT_TRUE(Load(*m, "vrm_a_large", "secret.prefab")->asset);
  }
  EXPECT_EQ(catalogue_.Hits("large"), 1);

  // From the cache; then from the network again when the cached copy is damaged.
  EXPECT_TRUE(Load(*Ready(), "large", "palette.json", false)->asset);
  EXPECT_EQ(catalogue_.Hits("large"), 1);
  const std::string file = catalogue_.File("large");
  const fs::path copy = DownloadCache(cache_).PathOf(
      "large", BundleManifest::HashOf(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size())));
  std::string damaged = file;
  damaged[damaged.size() / 2] ^= 0x20;
  std::ofstream(copy, std::ios::binary | std::ios::trunc) << damaged;
  {
    Debug::Capture log;
    EXPECT_TRUE(Load(*Ready(), "large", "palette.json", false)->asset);
    EXPECT_TRUE(log.Contains("does not match its hash"));
  }
  EXPECT_EQ(catalogue_.Hits("large"), 2);

  // A decryption that fails on the worker: its text logged once as it stands, the load failing with it.
  Debug::Capture log;
  auto m = Ready();
  m->SetProtectedBundles(offThread(false));
  auto failed = Load(*m, "vrm_a_large", "secret.prefab");
  EXPECT_FALSE(failed->asset);
  EXPECT_NE(failed->error.find("\"vrm_a_large\": Invalid bundle: vrm_a_large"), std::string::npos) << failed->error;
  size_t plain = 0;
  for (const auto& line : log.lines()) plain += line.type == LogType::Error && line.text == "Invalid bundle: vrm_a_large";
  EXPECT_EQ(plain, 1u);
  EXPECT_FALSE(m->busy());
}

// A bundle opened on a worker has its entries parsed there, and built on the engine thread: every
// entry gives what the same entry of a bundle read wholly on the engine thread (one decrypted by the
// engine-thread hook) gives, with the same error texts, references resolved the same way, and one
// asset per entry.
TEST_F(AssetBundleManagerTest, EntriesParsedOnTheWorkersBuildAsOnTheEngineThread) {
  std::string padding(96 * 1024, '\0');
  uint32_t seed = 11;
  for (char& c : padding) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
  const std::map<std::string, std::string> entries = {
      {"hair.prefab", Template("hair", true)},
      {"style.json", R"({"type": "BmPaletteStyle", "fields": {"palette": {"data": "palette.json"}}})"},
      {"broken.json", R"({"type": "BmPaletteStyle", "fields": {"palette": {"data": "missing.json"}}})"},
      {"notjson.json", "{\"colors\": ["},
      {"damaged.prefab", std::string("glTF\x02\0\0\0\x10\0\0\0garbage!", 20)}};
  std::vector<std::pair<std::string, std::string>> small(entries.begin(), entries.end());
  std::vector<std::pair<std::string, std::string>> large = small;
  large.emplace_back("padding.bin", padding);
  catalogue_.Put("vrm_a_parts", small, {"base"}, true);
  catalogue_.Put("parts_large", large, {"base"});
  auto m = Ready();
  for (const auto& [entry, bytes] : entries) {
    const bool wantTemplate = entry.ends_with(".prefab");
    auto here = Load(*m, "vrm_a_parts", entry, wantTemplate);
    auto worker = Load(*m, "parts_large", entry, wantTemplate);
    const bool bad = entry == "broken.json" || entry == "notjson.json" || entry == "damaged.prefab";
    EXPECT_EQ(here->asset == nullptr, bad) << entry << ": " << here->error;
    EXPECT_EQ(bool(here->asset), bool(worker->asset)) << entry;
    std::string error = worker->error;
    for (size_t at; (at = error.find("parts_large")) != std::string::npos;) error.replace(at, 11, "vrm_a_parts");
    EXPECT_EQ(error, here->error) << entry;
  }
  auto style = std::dynamic_pointer_cast<PaletteStyle>(Load(*m, "parts_large", "style.json", false)->asset);
  ASSERT_TRUE(style);
  EXPECT_EQ(style, Load(*m, "parts_large", "style.json", false)->asset);
  EXPECT_EQ(style->palette, Load(*m, "base", "palette.json", false)->asset);
  auto hair = std::dynamic_pointer_cast<Prefab>(Load(*m, "parts_large", "hair.prefab")->asset);
  ASSERT_TRUE(hair);
  EXPECT_EQ(hair->GetComponent<PaletteUser>()->palette, style->palette);
  EXPECT_FALSE(m->busy());
}

// A copy the cache cannot take (its path is a folder) leaves the load as it was: the bundle opens
// from the network, warned about once before its timing line, and is fetched again next time.
TEST_F(AssetBundleManagerTest, ACopyTheCacheCannotTakeIsWarnedAboutAndTheLoadWorks) {
  const std::string file = catalogue_.File("hair");
  const fs::path copy = DownloadCache(cache_).PathOf(
      "hair", BundleManifest::HashOf(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size())));
  fs::create_directories(copy);
  for (int round = 1; round <= 2; ++round) {
    Debug::Capture log;
    auto m = Ready();
    m->SetLogMode(AssetBundleManager::LogMode::All);
    EXPECT_TRUE(Load(*m, "hair", "hair.prefab")->asset);
    EXPECT_EQ(catalogue_.Hits("hair"), round);
    std::vector<std::string> hairLines;
    for (const auto& line : log.lines())
      if (line.text.find("bundle \"hair\"") != std::string::npos) hairLines.push_back(line.text);
    ASSERT_EQ(hairLines.size(), 2u);
    EXPECT_NE(hairLines[0].find("bundle \"hair\" not cached: cache file cannot be written"), std::string::npos)
        << hairLines[0];
    EXPECT_NE(hairLines[1].find("from network"), std::string::npos) << hairLines[1];
    EXPECT_EQ(log.Count(LogType::Warning), 1u);
    EXPECT_TRUE(fs::is_directory(copy));
  }
}

}  // namespace
}  // namespace engine
