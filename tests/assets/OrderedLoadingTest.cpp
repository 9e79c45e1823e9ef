/*
 * Drives the loader wrappers with a hand-operated loader, so that each test decides when and in
 * what order loads end. Tickets are drawn first, loads are started with them, and the fixture
 * records deliveries and errors in one list whose order is then compared. Stepping the player
 * gives the ordering code its frames and its time limit. The last test wraps the same loader to
 * get prefab instances instead of assets.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "assets/LoaderUtility.h"
#include "assets/OrderableLoaderManager.h"
#include "engine/content/Prefab.h"
#include "engine/log/Debug.h"
#include "engine/time/Player.h"

using namespace avs;

namespace {

// A loader whose loads finish when the test says so.
class ManualLoader final : public IAssetLoader {
 public:
  struct Pending {
    std::string bundle, name;
    OnAsset onComplete;
    OnError onError;
  };
  void Initialize(AssetLoaderInitializer) override {}
  void Load(const std::string& bundle, const std::string& name, AssetKind, OnAsset ok, OnError fail) override {
    // Requests are keyed by bundle alone, so a second load of a bundle still pending would replace
    // the first and drop its callbacks.
    pending[bundle] = {bundle, name, std::move(ok), std::move(fail)};
  }
  void Unload(const std::string&) override {}
  void UnloadAll() override {}
  void ClearCache(int) override {}
  void ReloadShader(engine::GameObject&, const FindShader&) override {}
  bool IsReady() const override { return true; }

  void Finish(const std::string& bundle, std::shared_ptr<engine::Asset> asset = nullptr) {
    auto p = std::move(pending.at(bundle));
    // The entry goes before the callback runs, so a callback may load the same bundle again
    // without losing the new request.
    pending.erase(bundle);
    p.onComplete(asset);
  }
  void Fail(const std::string& bundle) {
    auto p = std::move(pending.at(bundle));
    pending.erase(bundle);
    // For bundle "a" this gives "a;a.prefab", which the fixture records as "error:a;a.prefab".
    p.onError(p.bundle + ";" + p.name);
  }
  std::map<std::string, Pending> pending;
};

class OrderedLoadingTest : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player.Step(1.0f / 60.0f);
  }
  void LoadWith(int ticket, const std::string& bundle) {
    LoaderUtility::ToOrderable(loader, ticket, player.scene())
        ->Load(bundle, bundle + ".prefab", AssetKind::Template,
               [this, bundle](std::shared_ptr<engine::Asset>) { order.push_back(bundle); },
               [this](const std::string& e) { order.push_back("error:" + e); });
  }
  // Declared before the player, so it is built first and destroyed last.
  engine::Debug::Capture log;
  engine::Player player;
  ManualLoader loader;
  std::vector<std::string> order;
};

}  // namespace

TEST_F(OrderedLoadingTest, DeliveriesFollowTicketsWhateverOrderLoadsFinishIn) {
  const int a = LoaderUtility::GetOrderNo(), b = LoaderUtility::GetOrderNo(), c = LoaderUtility::GetOrderNo();
  LoadWith(a, "a");
  LoadWith(b, "b");
  LoadWith(c, "c");
  loader.Finish("c");
  // Nothing may come out yet: c is loaded, but a and b hold earlier tickets.
  Frames(2);
  loader.Fail("a");  // a failure takes its turn like a success and does not hold back b
  Frames(2);
  loader.Finish("b");
  Frames(2);
  EXPECT_EQ(order, (std::vector<std::string>{"error:a;a.prefab", "b", "c"}));
  EXPECT_FALSE(log.Contains("forced"));
}

TEST_F(OrderedLoadingTest, AnUnusedTicketHoldsBackUntilTheTimeLimitUnlessReleased) {
  const int unused = LoaderUtility::GetOrderNo();
  const int later = LoaderUtility::GetOrderNo();
  LoadWith(later, "late");
  loader.Finish("late");
  // One second of frames is not enough to force the load; with the 300 frames below, six seconds
  // are.
  Frames(60);
  EXPECT_TRUE(order.empty());
  Frames(5 * 60);
  EXPECT_EQ(order, std::vector<std::string>{"late"});
  EXPECT_TRUE(log.Contains("orderable loader forced to execute..." + std::to_string(later)));

  const int orphan = LoaderUtility::GetOrderNo();
  const int next = LoaderUtility::GetOrderNo();
  OrderableLoaderManager::Instance().Release(orphan);  // known unused: released at once
  LoadWith(next, "next");
  loader.Finish("next");
  // No frame is stepped after Finish, so with the earlier ticket released the delivery happens
  // inside that call.
  EXPECT_EQ(order.back(), "next");
  (void)unused;
}

TEST_F(OrderedLoadingTest, PrefabLoaderHandsOutSeparateInstances) {
  auto prefab = std::make_shared<engine::Prefab>();
  engine::GameObject& root = prefab->scene().CreateGameObject("model");
  prefab->setRoot(&root);
  // The fixture owns the loader as a plain member, so this pointer gets a deleter that does
  // nothing.
  auto shared = std::shared_ptr<IAssetLoader>(&loader, [](IAssetLoader*) {});
  auto prefabs = LoaderUtility::ToPrefabable(shared, player.scene());
  std::vector<engine::GameObject*> made;
  std::vector<std::string> errors;
  for (int i = 0; i < 2; ++i) {
    prefabs->Load("m", "model.prefab", [&](engine::GameObject& go) { made.push_back(&go); },
                  [&](const std::string& e) { errors.push_back(e); });
    loader.Finish("m", prefab);
  }
  prefabs->Load("d", "data.asset", [&](engine::GameObject& go) { made.push_back(&go); },
                [&](const std::string& e) { errors.push_back(e); });
  loader.Finish("d", nullptr);  // not a template
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0], made[1]);
  EXPECT_EQ(made[0]->name(), "model");
  // Finish took the success path with a null asset, so this error comes from the prefab wrapper,
  // not from the loader.
  EXPECT_EQ(errors, std::vector<std::string>{"d;data.asset"});
}
