#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

// The world matrix recomputed from the root on every call, as the cache must reproduce it.
glm::mat4 FromRoot(const Transform& t) {
  const glm::mat4 local = t.localMatrix();
  return t.parent() ? FromRoot(*t.parent()) * local : local;
}

glm::vec3 PositionFromRoot(const Transform& t) {
  return t.parent() ? glm::vec3(FromRoot(*t.parent()) * glm::vec4(t.localPosition(), 1)) : t.localPosition();
}

glm::quat RotationFromRoot(const Transform& t) {
  return t.parent() ? RotationFromRoot(*t.parent()) * t.localRotation() : t.localRotation();
}

// Every change is followed by reads of the whole scene (which leave every cache clean), so a change
// that fails to mark a cached descendant shows up as a stale value.
TEST(Transform, CachedWorldValuesFollowEveryChangeAboveThem) {
  Scene scene(false);
  GameObject& a = scene.CreateGameObject("a");
  GameObject& b = scene.CreateGameObject("b", &a.transform());
  GameObject& c = scene.CreateGameObject("c", &b.transform());
  GameObject& d = scene.CreateGameObject("d", &c.transform());
  GameObject& other = scene.CreateGameObject("other");
  for (GameObject* go : {&b, &c, &d}) go->transform().setLocalPosition({0, 0.1f, 0.05f});
  other.transform().setLocalPosition({2, 0, 0});
  other.transform().setLocalScale({2, 2, 2});
  Transform &ta = a.transform(), &tb = b.transform(), &tc = c.transform(), &td = d.transform();

  struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"root moved", [&] { ta.setLocalPosition({1, 2, 3}); }},
      {"root turned", [&] { ta.setLocalEulerAngles({0, 90, 0}); }},
      {"middle scaled", [&] { tb.setLocalScale({1, 3, 1}); }},
      {"middle turned", [&] { tb.setLocalRotation(glm::angleAxis(0.7f, glm::vec3(1, 0, 0))); }},
      {"leaf placed in the world", [&] { tc.setPosition({0.5f, 0.5f, 0.5f}); }},
      {"leaf turned in the world", [&] { tc.setRotation(glm::angleAxis(0.3f, glm::vec3(0, 0, 1))); }},
      {"moved under a scaled root, world pose kept", [&] { tc.SetParent(&other.transform(), true); }},
      {"that root moved", [&] { other.transform().setLocalPosition({-1, 0, 4}); }},
      {"moved back, local pose kept", [&] { tc.SetParent(&tb, false); }},
      {"to the scene root", [&] { tb.SetParent(nullptr, true); }},
      {"under its old parent again", [&] { tb.SetParent(&ta, false); }},
  };
  auto readAll = [&] {
    for (Transform* t : {&ta, &tb, &tc, &td, &other.transform()}) (void)t->localToWorldMatrix();
  };
  readAll();
  for (const Step& step : steps) {
    step.change();
    for (const Transform* t : {&ta, &tb, &tc, &td}) {
      const glm::mat4 want = FromRoot(*t), got = t->localToWorldMatrix();
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) ASSERT_EQ(got[i][j], want[i][j]) << step.what << ": " << t->gameObject().name();
      ASSERT_EQ(t->rotation(), RotationFromRoot(*t)) << step.what << ": " << t->gameObject().name();
      ASSERT_EQ(t->position(), PositionFromRoot(*t)) << step.what;
    }
    readAll();
  }
  // Setting the world pose of a transform under a moved parent uses that parent's new pose.
  ta.setLocalPosition({5, 5, 5});
  td.setPosition({1, 1, 1});
  const glm::vec3 p = td.position();
  EXPECT_NEAR(p.x, 1, 1e-4f);
  EXPECT_NEAR(p.y, 1, 1e-4f);
  EXPECT_NEAR(p.z, 1, 1e-4f);

  // A copy starts from its source's local values, placed under its new parent.
  readAll();
  GameObject& copy = scene.Instantiate(b, &other.transform());
  const Transform* copiedLeaf = copy.transform().Find("c/d");
  ASSERT_NE(copiedLeaf, nullptr);
  EXPECT_EQ(copiedLeaf->localToWorldMatrix(), FromRoot(*copiedLeaf));
  EXPECT_EQ(copiedLeaf->localToWorldMatrix(), other.transform().localToWorldMatrix() * tb.localMatrix() *
                                                  tc.localMatrix() * td.localMatrix());
}

}  // namespace
}  // namespace engine
