/*
 * Runs the scene manager against a catalogue of bundles published by the fixture, from
 * initialisation through model and part loads to the lazy assets. Commands are asynchronous: a
 * test issues one with Call, then steps the player until the answering line appears. Most tests
 * publish first and then initialise, because loads depend on the common asset. Request counts tell
 * a download from a cache hit, and injected faults or held responses fix the order in which things
 * fail or arrive.
 */
#include <fstream>

#include "assets/AvatarCommonAsset.h"
#include "engine/bundles/AssetBundleManager.h"
#include "engine/bundles/DownloadCache.h"
#include "engine/content/TemplateWriter.h"
#include "engine/core/Scene.h"
#include "scene/AvatarSceneManager.h"
#include "tests/support/CatalogueFixture.h"

using namespace avs;
using avs::testing::CatalogueFixture;
using avs::testing::Fault;
using avs::BundleSource;
namespace fs = std::filesystem;

namespace {

class AssetLoadingTest : public CatalogueFixture {
 protected:
  // The line count is taken before the call, so that WaitFor cannot pick up the answer to an
  // earlier command of the same name.
  std::string Init(const std::string& argument) {
    const size_t from = lines().size();
    Call("InitAssetBundle", argument);
    return WaitFor("InitAssetBundle", from);
  }
  std::string Load(const std::string& description) {
    const size_t from = lines().size();
    Call("LoadAvatarModel", description);
    return WaitFor("LoadAvatarModel", from);
  }
};

const std::string kModel = "avatar_f_model,Avatar.prefab";

}  // namespace

TEST_F(AssetLoadingTest, InitAssetBundleLoadsTheCommonAssetOnceAndAgain) {
  Publish();
  // An answer has the form level;object;method;argument;result, with the argument repeated exactly
  // as it was sent.
  EXPECT_EQ(Init(baseUrl()), "Complete;AvatarSceneManager;InitAssetBundle;" + baseUrl() + ";Success");
  ASSERT_NE(manager.common(), nullptr);
  EXPECT_EQ(manager.common()->assetBundleSettings.revision, 3);
  EXPECT_EQ(manager.buildOnInitLoadCount(), 1);
  EXPECT_TRUE(log.Contains("framework/assetbundle match: 1.0.0 -> 1.0.3"));
  // The OnCommonLoad lazy asset arrives and is announced; the None entry is never loaded.
  WaitFor("LoadLazy");
  EXPECT_NE(manager.lazy()->current().play, nullptr);
  // WaitFor has already let the lazy loads run, so a request for this entry would have been
  // counted by now.
  EXPECT_EQ(Requests("lazy_none"), 0);

  ASSERT_EQ(Load(kModel), "Complete;AvatarSceneManager;LoadAvatarModel;" + kModel + ";Success");
  // The long form names the common bundle and its asset; the short form above reaches the same
  // asset without naming them.
  const std::string named = baseUrl() + ",common,AvatarCommonAsset.prefab";
  EXPECT_EQ(Init(named), "Complete;AvatarSceneManager;InitAssetBundle;" + named + ";Success");
  EXPECT_EQ(manager.buildOnInitLoadCount(), 1);  // built once per scene
  Call("Scan");
  EXPECT_EQ(lines().back(), "Info;AvatarSceneManager;Scan;Scan;slots:1,exists:0,actives:0");  // cleared
}

TEST_F(AssetLoadingTest, ALoadIssuedBeforeInitialisationCompletesIsServedAfterIt) {
  // The answer is deliberately not awaited. The load below then arrives while initialisation is
  // pending and has to be kept until the common asset is there, instead of failing.
  Publish();
  Call("InitAssetBundle", baseUrl());
  Call("LoadAvatarModel", kModel);
  EXPECT_EQ(WaitFor("LoadAvatarModel"), "Complete;AvatarSceneManager;LoadAvatarModel;" + kModel + ";Success");
}

TEST_F(AssetLoadingTest, BundleAndAssetNamesAreHandledInLowerCase) {
  Publish();
  // Only the lookup ignores case. The answers below still carry the argument in the spelling that
  // was sent, so a host can match them to its request.
  const std::string init = baseUrl() + ",COMMON,avatarcommonasset.PREFAB";
  EXPECT_EQ(Init(init), "Complete;AvatarSceneManager;InitAssetBundle;" + init + ";Success");
  const std::string model = "Avatar_F_Model,AVATAR.prefab";
  EXPECT_EQ(Load(model), "Complete;AvatarSceneManager;LoadAvatarModel;" + model + ";Success");
}

TEST_F(AssetLoadingTest, BadInitialisationArgumentsAndUrls) {
  Publish();
  struct Case {
    std::string argument, msgFragment;
  } cases[] = {
      {baseUrl() + ",common", "InitAssetBundle needs"},
      {"odr://catalogue/Android", "odr"},
      {"ftp://127.0.0.1/Android", "scheme"},
      {baseUrl() + ",common,Missing.prefab", "common;Missing.prefab"},
  };
  // Each bad argument has to be answered with an error line that repeats it and gives a reason.
  // The fragment pins only the telling part of that reason, so the rest of the wording can change.
  for (const auto& c : cases) {
    const std::string line = Init(c.argument);
    EXPECT_EQ(line.rfind("Error;AvatarSceneManager;InitAssetBundle;" + c.argument + ";", 0), 0u) << line;
    EXPECT_NE(line.find(c.msgFragment), std::string::npos) << line;
  }
  // The failures above must not leave the manager stuck: a correct argument still initialises it.
  EXPECT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
}

TEST_F(AssetLoadingTest, TheDownloadCacheServesUnchangedBundles) {
  Publish();
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  ASSERT_EQ(Load(kModel).rfind("Complete", 0), 0u);
  EXPECT_EQ(Requests("common"), 1);
  // Counts from here on cover the second round only, so a zero means the bundle came from the
  // cache.
  ResetCounts();
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  ASSERT_EQ(Load(kModel).rfind("Complete", 0), 0u);
  EXPECT_EQ(Requests("Android"), 1);  // the manifest, always afresh
  EXPECT_EQ(Requests("common"), 0);
  EXPECT_EQ(Requests("avatar_f_model"), 0);

  // A corrupted cache file is fetched again.
  for (const auto& entry : fs::directory_iterator(cache))
    if (entry.is_regular_file() && entry.file_size() > 64) std::ofstream(entry.path(), std::ios::binary) << "garbage";
  ResetCounts();
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  // One request, where the round before made none: the damaged entry was noticed and replaced
  // instead of being used.
  EXPECT_EQ(Requests("common"), 1);

  Call("ClearAssetBundleCache", "-1");
  engine::DownloadCache::WaitForRemovals();  // the files are deleted on a worker
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(cache)) files += entry.is_regular_file();
  EXPECT_LE(files, 1u);  // at most the cache's own index
}

TEST_F(AssetLoadingTest, EachFaultFailsOneLoadAndTheNextLoadWorks) {
  // The faults hit this second model, which leaves the default model free to show after each one
  // that loading still works.
  bundles.push_back(avs::testing::AvatarModelBundle("avatar_m_model"));
  Publish();
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  struct Case {
    Fault fault;
    const char* name;
  } cases[] = {{Fault::NotFound, "404"},     {Fault::ServerError, "500"}, {Fault::DropMidBody, "drop"},
               {Fault::Stall, "stall"},      {Fault::ShortBody, "truncated"}};
  // One load fails per fault, and the server is mended before the next load. The error line is the
  // same for all five kinds and ends with the bundle and asset names, so a host cannot tell the
  // kinds apart from it.
  for (const auto& c : cases) {
    SetFault("avatar_m_model", c.fault);
    EXPECT_EQ(Load("avatar_m_model,Avatar.prefab"),
              "Error;AvatarSceneManager;LoadAvatarModel;avatar_m_model,Avatar.prefab;avatar_m_model;Avatar.prefab")
        << c.name;
    SetFault("avatar_m_model", Fault::None);
    EXPECT_EQ(Load(kModel).rfind("Complete", 0), 0u) << c.name;
  }
  // Parent steps, plain or percent-encoded, and a backslash make a bundle name unacceptable. Such
  // a load fails like a missing bundle, with the name repeated as it was given and not decoded.
  for (const char* bad : {"../common", "%2e%2e/common", "avatar_f_model/..", "a\\b"}) {
    const std::string description = std::string(bad) + ",Avatar.prefab";
    EXPECT_EQ(Load(description), "Error;AvatarSceneManager;LoadAvatarModel;" + description + ";" + bad + ";Avatar.prefab");
  }
  EXPECT_EQ(Load(kModel).rfind("Complete", 0), 0u);
}

TEST_F(AssetLoadingTest, UnloadAssetBundleCacheFailsLaterLoadsUntilTheNextInitialisation) {
  Publish();
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  Call("UnloadAssetBundleCache");
  EXPECT_EQ(manager.common(), nullptr);
  // Unlike a load issued while initialisation is pending, this one is not kept for later: after an
  // unload nothing is on its way, so it fails at once.
  EXPECT_EQ(Load(kModel).rfind("Error", 0), 0u);
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  EXPECT_EQ(Load(kModel).rfind("Complete", 0), 0u);
}

TEST_F(AssetLoadingTest, ProtectedBundlesAreFetchedAfreshAndBadOnesFailCleanly) {
  Publish();
  const std::string vrm = "vrm_a_0001,model.prefab";
  const std::string failed = "Error;AvatarSceneManager;LoadAvatarModel;" + vrm + ";vrm_a_0001;model.prefab";
  // A protected template without an Avatar gets one (as a VRM model would) and loads.
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  EXPECT_EQ(Load(vrm).rfind("Complete", 0), 0u);
  // The second round separates the two kinds of bundle: the protected one is requested again,
  // while the common one comes from the cache.
  ResetCounts();
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  EXPECT_EQ(Load(vrm).rfind("Complete", 0), 0u);
  EXPECT_EQ(Requests("vrm_a_0001"), 1);  // never from the download cache
  EXPECT_EQ(Requests("common"), 0);

  // Kept because one case below overwrites the password in the shared settings and has to put it
  // back.
  const std::string password = engine::Settings::Current().bundlePassword;
  struct Case {
    const char* name;
    std::function<void()> breakIt, mendIt;
  } cases[] = {
      {"length field past the data", [&] { SetFault("vrm_a_0001", Fault::ShortBody); },
       [&] { SetFault("vrm_a_0001", Fault::None); }},
      {"wrong password", [&] { engine::Settings::Current().bundlePassword = "not the password"; },
       [&] { engine::Settings::Current().bundlePassword = password; }},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
    c.breakIt();
    // This is an EXPECT and not an ASSERT, so that a mismatch still reaches mendIt. An early
    // return would leave the fault or the wrong password in place.
    EXPECT_EQ(Load(vrm), failed) << c.name;
    c.mendIt();
    ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
    EXPECT_EQ(Load(vrm).rfind("Complete", 0), 0u) << c.name;
  }
  EXPECT_FALSE(log.Contains(password));  // the password is never logged
}

TEST_F(AssetLoadingTest, TheFirstAvatarShownLoadsTheAvatarActiveLazyAssetsOnce) {
  Publish();
  // Counts the arrival lines over the whole run, so the expected number grows from 1 to 2 when a
  // new common asset is loaded.
  auto personaArrivals = [&] {
    return std::count(lines().begin(), lines().end(), "Info;AvatarSceneManager;LoadLazy;args;persona.json");
  };
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  ASSERT_EQ(Load(kModel + ";SetAvatarActive:false").rfind("Complete", 0), 0u);
  RunUntil([&] { return personaArrivals() == 1; });
  EXPECT_EQ(personaArrivals(), 1);
  ASSERT_EQ(Load(kModel).rfind("Complete", 0), 0u);
  // The condition never holds, so this runs to its limit and gives a second, unwanted arrival time
  // to appear.
  RunUntil([] { return false; }, 10);
  EXPECT_EQ(personaArrivals(), 1);
  EXPECT_TRUE(manager.avatar()->current()->current.isReadyPlayLazy);
  // A new common asset loads them again with the next avatar shown.
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  ASSERT_EQ(Load(kModel).rfind("Complete", 0), 0u);
  RunUntil([&] { return personaArrivals() == 2; }, 120);
  EXPECT_EQ(personaArrivals(), 2);
}

TEST_F(AssetLoadingTest, LazyAssetsArrivingLaterReachTheAvatarAlreadyBuilt) {
  Publish();
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  ASSERT_EQ(Load(kModel).rfind("Complete", 0), 0u);
  // A Ref can still be asked after its avatar has been destroyed, which a plain pointer could not.
  // The checks below use it to show that the same avatar was completed and not a rebuilt one.
  engine::Ref<Avatar> first(manager.avatar()->current());
  ASSERT_TRUE(first);
  // Showing it started the avatar-active loads; the persona asset arrives after it was built.
  EXPECT_FALSE(first->current.isReadyPersonaLazy);
  RunUntil([&] { return manager.lazy()->current().persona != nullptr; });
  // The asset being present is not enough: the avatar takes it over in a later step, so a few more
  // are run before its flags are read.
  RunUntil([] { return false; }, 2);
  ASSERT_TRUE(first);
  EXPECT_EQ(manager.avatar()->current(), first.get());
  EXPECT_TRUE(first->current.isReadyPlayLazy);
  EXPECT_TRUE(first->current.isReadyPersonaLazy);
}

TEST_F(AssetLoadingTest, PartsArrivingAfterTheirAvatarWasReplacedAreNotAppliedToTheNewOne) {
  bundles.push_back(avs::testing::AvatarModelBundle("avatar_m_model"));
  Publish();
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  ASSERT_EQ(Load("avatar_m_model,Avatar.prefab").rfind("Complete", 0), 0u);
  // Taken before any parts are loaded, as the baseline for the last check: hair applied by mistake
  // would add a child.
  const size_t maleChildren = manager.avatar()->current()->transform().children().size();
  ASSERT_EQ(Load(kModel).rfind("Complete", 0), 0u);
  engine::Ref<Avatar> female(manager.avatar()->current());
  // The hair for the female avatar is served late; the male model replaces her meanwhile.
  SetFault("hair_f_0001", Fault::Hold);
  // Both answers are searched from this one point, because the order in which the two commands
  // finish is not what is being tested.
  const size_t from = lines().size();
  const std::string hair = "Hair,hair_f_0001,hair_f_0001.prefab";
  Call("UpdateAllParts", hair);
  Call("LoadAvatarModel", "avatar_m_model,Avatar.prefab");
  // Lets both commands get under way while the hair is still held back by the server.
  RunUntil([] { return false; }, 3);
  Release("hair_f_0001");
  ASSERT_EQ(WaitFor("LoadAvatarModel", from).rfind("Complete", 0), 0u);
  const std::string answer = WaitFor("UpdateAllParts", from);
  // The late parts have to be answered with an error and not dropped silently, so the host is not
  // left waiting.
  EXPECT_EQ(answer.rfind("Error;AvatarSceneManager;UpdateAllParts;" + hair + ";", 0), 0u) << answer;
  RunUntil([] { return false; }, 3);
  Avatar* male = manager.avatar()->current();
  ASSERT_NE(male, nullptr);
  EXPECT_NE(male, female.get());
  EXPECT_EQ(male->transform().children().size(), maleChildren);  // no hair added
}

TEST_F(AssetLoadingTest, ASecondLoadReplacesTheAvatarOnlyWhenItsModelArrives) {
  bundles.push_back(avs::testing::AvatarModelBundle("avatar_m_model"));
  Publish();
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  ASSERT_EQ(Load(kModel).rfind("Complete", 0), 0u);
  engine::Ref<Avatar> first(manager.avatar()->current());
  const size_t from = lines().size();
  Call("LoadAvatarModel", "avatar_m_model,Avatar.prefab");
  // A single step starts the load but does not finish it, which is the moment when the old avatar
  // has to be still there.
  player.Step(1.0f / 60.0f);
  EXPECT_EQ(manager.avatar()->current(), first.get());  // still current and shown while the model loads
  EXPECT_TRUE(first->gameObject().activeInHierarchy());
  ASSERT_EQ(WaitFor("LoadAvatarModel", from).rfind("Complete", 0), 0u);
  RunUntil([] { return false; }, 2);
  // The old avatar is really destroyed and not just hidden; Scan then counts one avatar, not two.
  EXPECT_FALSE(first.valid());
  EXPECT_NE(manager.avatar()->current(), nullptr);
  Call("Scan");
  EXPECT_EQ(lines().back(), "Info;AvatarSceneManager;Scan;Scan;slots:1,exists:1,actives:1");
}

TEST_F(AssetLoadingTest, APartsTemplateWithoutItsControllersFailsTheLoad) {
  BundleSource incomplete = avs::testing::AvatarModelBundle("avatar_x_model");
  incomplete.entries.clear();
  {
    // This scene exists only to write the template. Write turns the object tree into the bundle
    // entry before the block ends and the scene goes away.
    engine::Scene templates(false);
    engine::GameObject& root = templates.CreateGameObject("Avatar");
    root.AddComponent<Avatar>().isPlimo = true;  // a parts avatar, but no parts controller, shape shifter...
    incomplete.entries["avatar.prefab"] = *engine::TemplateWriter::Write(root);
  }
  bundles.push_back(incomplete);
  Publish();
  ASSERT_EQ(Init(baseUrl()).rfind("Complete", 0), 0u);
  const std::string line = Load("avatar_x_model,Avatar.prefab");
  EXPECT_EQ(line.rfind("Error;AvatarSceneManager;LoadAvatarModel;avatar_x_model,Avatar.prefab;", 0), 0u) << line;
  // The steps let a deferred destruction finish before the scene is searched.
  RunUntil([] { return false; }, 2);
  EXPECT_EQ(player.scene().FindObjectOfType<Avatar>(true), nullptr);  // the copy was destroyed
}
