#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/math/Euler.h"
#include "engine/time/Player.h"

using namespace engine;

namespace {

struct Probe : Behaviour {
  int awakes = 0, starts = 0, destroys = 0;
  void Awake() override { ++awakes; }
  void Start() override { ++starts; }
  void OnDestroy() override { ++destroys; }
};
struct Other : Component {};

}  // namespace

TEST(Scene, LookupsFollowActivityAndPreOrder) {
  Scene scene;
  GameObject& root = scene.CreateGameObject("root");
  GameObject& a = scene.CreateGameObject("a", &root.transform());
  GameObject& b = scene.CreateGameObject("b", &a.transform());
  GameObject& c = scene.CreateGameObject("c", &root.transform());
  Probe& pb = b.AddComponent<Probe>();
  Probe& pc = c.AddComponent<Probe>();
  b.AddComponent<Other>();

  EXPECT_EQ(scene.Find("b"), &b);
  EXPECT_EQ(root.transform().Find("a/b"), &b.transform());
  EXPECT_EQ(root.transform().Find("a/x"), nullptr);
  EXPECT_EQ(root.GetComponentInChildren<Probe>(), &pb);  // pre-order: a/b before c
  EXPECT_EQ(root.GetComponentsInChildren<Probe>().size(), 2u);
  EXPECT_EQ(b.GetComponentInParent<Transform>(), &b.transform());

  a.SetActive(false);
  EXPECT_FALSE(b.activeInHierarchy());
  EXPECT_TRUE(b.activeSelf());
  EXPECT_EQ(scene.Find("b"), nullptr);  // global lookups see active objects only
  EXPECT_EQ(root.GetComponentInChildren<Probe>(), &pc);
  EXPECT_EQ(root.GetComponentInChildren<Probe>(true), &pb);
  EXPECT_EQ(b.components().size(), 3u);  // Transform first, then in the order added
}

TEST(Scene, LifeCycleAndDeferredDestroy) {
  Player player;
  Scene& scene = player.scene();
  GameObject& go = scene.CreateGameObject("thing");
  Probe& probe = go.AddComponent<Probe>();
  EXPECT_EQ(probe.awakes, 1);
  EXPECT_EQ(probe.starts, 0);
  player.Step(1 / 60.f);
  EXPECT_EQ(probe.starts, 1);

  Ref<GameObject> handle(&go);
  Ref<Probe> probeRef(&probe);
  go.setName("thing_TBD");
  scene.Destroy(go);
  EXPECT_EQ(scene.Find("thing"), nullptr);          // renamed: gone from name lookups
  EXPECT_EQ(scene.FindObjectOfType<Probe>(), &probe);  // still there until the frame ends
  EXPECT_TRUE(handle.valid());
  player.Step(1 / 60.f);
  EXPECT_FALSE(handle.valid());
  EXPECT_TRUE(handle.destroyed());
  EXPECT_FALSE(probeRef.valid());
  EXPECT_EQ(scene.FindObjectOfType<Probe>(), nullptr);
  EXPECT_EQ(scene.objectCount(), 0u);
}

TEST(Scene, DestroyImmediateRemovesSubtreeAndClearsHandles) {
  Scene scene;
  GameObject& root = scene.CreateGameObject("root");
  GameObject& child = scene.CreateGameObject("child", &root.transform());
  Probe& probe = child.AddComponent<Probe>();
  Ref<Probe> ref(&probe);
  int destroys = 0;
  struct Counter : Component {
    int* n;
    explicit Counter(int* n) : n(n) {}
    void OnDestroy() override { ++*n; }
  };
  child.AddComponent<Counter>(&destroys);
  scene.DestroyImmediate(root);
  EXPECT_EQ(destroys, 1);
  EXPECT_FALSE(ref.valid());
  EXPECT_TRUE(scene.roots().empty());
}

namespace {

// Records its destructor in `log`, with whether its object was still active itself then (its
// parents may be freed already: only a tree waiting to be freed may be asked for its hierarchy);
// one may destroy another object as it goes.
struct Recorder : Component {
  std::vector<std::string>* log = nullptr;
  std::string name;
  bool waited = false;
  Ref<GameObject> destroyOnFree;
  ~Recorder() override {
    log->push_back(name + (gameObject().activeSelf() ? " active" : ""));
    if (waited && gameObject().activeInHierarchy()) log->push_back(name + " active in the hierarchy");
    if (GameObject* go = destroyOnFree.get()) go->scene().Destroy(*go);
  }
};

}  // namespace

TEST(Scene, AFreeShareFreesDestroyedTreesOverFramesInTheSameOrderAfterTheyLeft) {
  // The same tree destroyed with everything freed at once and with the freeing spread over
  // frames: the tree leaves the scene in the destroying frame either way, and the destructors run
  // in the same order.
  auto run = [](std::chrono::microseconds share, std::vector<std::string>& log) {
    Player player;
    Scene& scene = player.scene();
    scene.SetFreeShare(share);
    GameObject& other = scene.CreateGameObject("other");
    GameObject& root = scene.CreateGameObject("root");
    for (const char* name : {"a", "b", "c"}) {
      GameObject& child = scene.CreateGameObject(name, &root.transform());
      for (int i = 1; i <= 40; ++i) {
        auto& r = child.AddComponent<Recorder>();
        r.log = &log;
        r.name = name + std::to_string(i);
        r.waited = share.count() > 0;
      }
    }
    // The first component freed destroys another object: that destroy is done in the same frame.
    auto& first = root.AddComponent<Recorder>();
    first.log = &log;
    first.name = "root";
    first.waited = share.count() > 0;
    first.destroyOnFree = &other;
    Ref<GameObject> handle(&root), otherHandle(&other);
    Ref<Recorder> leaf(scene.Find("c")->GetComponent<Recorder>());
    scene.Destroy(root);
    player.Step(1 / 60.f);
    EXPECT_TRUE(handle.destroyed());
    EXPECT_TRUE(leaf.destroyed());
    EXPECT_TRUE(otherHandle.destroyed());
    EXPECT_EQ(scene.Find("c"), nullptr);
    EXPECT_EQ(scene.objectCount(), 0u);
    EXPECT_TRUE(scene.roots().empty());
    EXPECT_FALSE(log.empty());  // at least one component a frame
    for (uint64_t i = 0; i < Scene::kMaxFreeDelay; ++i) player.Step(1 / 60.f);
    EXPECT_EQ(scene.awaitingFree(), 0u);  // overdue: freed whatever the share
  };
  std::vector<std::string> atOnce, spread;
  run(std::chrono::microseconds(0), atOnce);
  run(std::chrono::microseconds(1), spread);
  ASSERT_EQ(atOnce.size(), 121u);
  ASSERT_EQ(spread.size(), atOnce.size());
  for (size_t i = 0; i < atOnce.size(); ++i) {
    // Freed later, the tree was inactive while it waited (so render lists pass over it).
    EXPECT_EQ(spread[i], atOnce[i].substr(0, atOnce[i].find(' '))) << i;
  }
  EXPECT_EQ(atOnce.front(), "root active");
  EXPECT_EQ(atOnce.back(), "c40 active");
}

TEST(Scene, DestroyedObjectsWaitingToBeFreedGoWithTheScene) {
  std::vector<std::string> log;
  {
    Player player;
    Scene& scene = player.scene();
    scene.SetFreeShare(std::chrono::microseconds(1));
    GameObject& root = scene.CreateGameObject("root");
    for (int i = 0; i < 200; ++i) {
      auto& r = scene.CreateGameObject("x", &root.transform()).AddComponent<Recorder>();
      r.log = &log;
      r.name = "x";
    }
    scene.Destroy(root);
    player.Step(1 / 60.f);
  }
  EXPECT_EQ(log.size(), 200u);
}

TEST(Transform, WorldPoseAndEulerAngles) {
  Scene scene;
  GameObject& parent = scene.CreateGameObject("parent");
  GameObject& child = scene.CreateGameObject("child", &parent.transform());
  parent.transform().setLocalPosition({1, 2, 3});
  parent.transform().setLocalEulerAngles({0, 90, 0});
  child.transform().setLocalPosition({0, 0, 1});
  const glm::vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 2, 1e-5);  // +z turned 90 degrees about y points to +x
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, 3, 1e-5);

  child.transform().SetParent(nullptr, true);  // world pose kept
  EXPECT_NEAR(child.transform().localPosition().x, 2, 1e-5);
  EXPECT_NEAR(child.transform().eulerAngles().y, 90, 1e-3);

  struct Case {
    glm::vec3 in, out;
  } cases[] = {
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, 0, 0}, {350, 0, 0}},
      {{0, -90, 0}, {0, 270, 0}},
      {{0, 0, 720 + 45}, {0, 0, 45}},
  };
  for (const auto& c : cases) {
    parent.transform().setLocalEulerAngles(c.in);
    const glm::vec3 e = parent.transform().localEulerAngles();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], c.out[i], 1e-3) << "component " << i;
  }
  // Applied z first, then x, then y.
  const glm::quat q = QuatFromEuler({90, 90, 0});
  const glm::vec3 v = q * glm::vec3(0, 0, 1);  // x: +z -> -y; then y leaves -y
  EXPECT_NEAR(v.y, -1, 1e-5);
}

TEST(Angles, WrapMatchesRepeatedAdditionAndNeverLoops) {
  struct Case {
    float in, out;
  } cases[] = {{180, 180}, {-180, -180}, {181, -179}, {540, 180}, {-540, -180}, {-181, 179}, {725, 5}, {0, 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(WrapAngle180(c.in), c.out) << c.in;
  const float huge = WrapAngle180(1e30f);  // would never finish by repeated subtraction
  EXPECT_GE(huge, -180.f);
  EXPECT_LE(huge, 180.f);
  EXPECT_FLOAT_EQ(WrapAngle360(-1), 359);
}

// activeInHierarchy is cached: every step reads the whole scene (leaving every cache clean), so a
// change that fails to mark a descendant shows up as a stale flag. Each row: the step, then the
// expected flags of root, a, b, c, x ('1' active in the hierarchy).
TEST(GameObject, ActiveInHierarchyFollowsAncestorsAndNewParents) {
  Scene scene(false);
  GameObject& root = scene.CreateGameObject("root");
  GameObject& a = scene.CreateGameObject("a", &root.transform());
  GameObject& b = scene.CreateGameObject("b", &a.transform());
  GameObject& c = scene.CreateGameObject("c", &b.transform());
  GameObject& x = scene.CreateGameObject("x");
  GameObject* all[] = {&root, &a, &b, &c, &x};
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* expected;
  };
  const Step steps[] = {
      {"start", [] {}, "11111"},
      {"deactivate a grandparent", [&] { a.SetActive(false); }, "10001"},
      {"deactivate it again", [&] { a.SetActive(false); }, "10001"},
      {"move b under an active root", [&] { b.transform().SetParent(&x.transform()); }, "10111"},
      {"deactivate the new parent", [&] { x.SetActive(false); }, "10000"},
      {"reactivate the old one", [&] { a.SetActive(true); }, "11000"},
      {"move b back under a", [&] { b.transform().SetParent(&a.transform()); }, "11110"},
      {"deactivate c itself", [&] { c.SetActive(false); }, "11100"},
      {"deactivate the root", [&] { root.SetActive(false); }, "00000"},
      {"reactivate c under an inactive root", [&] { c.SetActive(true); }, "00000"},
      {"reactivate the root", [&] { root.SetActive(true); }, "11110"},
      {"move a to the scene root", [&] { a.transform().SetParent(nullptr); }, "11110"},
      {"deactivate the old root", [&] { root.SetActive(false); }, "01110"},
      {"move a under an inactive object", [&] { a.transform().SetParent(&x.transform()); }, "00000"},
      {"reactivate that object", [&] { x.SetActive(true); }, "01111"},
  };
  for (const Step& step : steps) {
    step.act();
    std::string flags;
    for (const GameObject* go : all) flags += go->activeInHierarchy() ? '1' : '0';
    EXPECT_EQ(flags, step.expected) << step.what;
  }

  // A copy of an inactive object's subtree takes each object's own flag.
  b.SetActive(false);
  ASSERT_FALSE(c.activeInHierarchy());
  GameObject& copy = scene.Instantiate(b, &x.transform());
  Transform* copiedChild = copy.transform().Find("c");
  ASSERT_NE(copiedChild, nullptr);
  EXPECT_FALSE(copy.activeInHierarchy());
  EXPECT_FALSE(copiedChild->gameObject().activeInHierarchy());
  copy.SetActive(true);
  EXPECT_TRUE(copiedChild->gameObject().activeInHierarchy());
}
