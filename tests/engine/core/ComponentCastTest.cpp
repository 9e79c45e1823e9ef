#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/ComponentCast.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

struct Probe : Behaviour {};
struct Special : Probe {};
struct Other : Component {};
// A second base ahead of Component's: the cast moves the pointer.
struct Tagged {
  virtual ~Tagged() = default;
  int tag = 7;
};
struct Mixed : Tagged, Behaviour {};
// Enough distinct types to share the answer table's slots.
template <int N>
struct Many : Component {};

template <int... N>
void AddMany(GameObject& go, std::integer_sequence<int, N...>) {
  (go.AddComponent<Many<N>>(), ...);
}

// Every component of `go` cast to each target type, by ComponentCast and by dynamic_cast.
template <class Target>
void ExpectSameAnswer(const GameObject& go) {
  for (const auto& c : go.components()) EXPECT_EQ(ComponentCast<Target>(c.get()), dynamic_cast<Target*>(c.get()));
}

template <class... Targets>
void ExpectSameAnswers(const GameObject& go) {
  (ExpectSameAnswer<Targets>(go), ...);
}

template <class... Targets>
void ExpectSameAnswersTwice(const GameObject& go) {
  ExpectSameAnswers<Targets...>(go);  // first: cast and kept
  ExpectSameAnswers<Targets...>(go);  // then: read back
}

}  // namespace

TEST(ComponentCast, AnswersAsDynamicCastForEveryTypeAndThread) {
  Scene scene;
  GameObject& go = scene.CreateGameObject("go");
  go.AddComponent<Probe>();
  go.AddComponent<Special>();
  go.AddComponent<Other>();
  go.AddComponent<Mixed>();
  AddMany(go, std::make_integer_sequence<int, 70>{});
  auto check = [&] {
    ExpectSameAnswersTwice<Transform, Behaviour, Probe, Special, Other, Mixed, Tagged, const Probe, Many<0>, Many<69>>(
        go);
  };
  check();
  std::thread other(check);
  other.join();

  Mixed* mixed = go.GetComponent<Mixed>();
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(ComponentCast<Tagged>(mixed)->tag, 7);
  EXPECT_EQ(go.GetComponent<Special>(), ComponentCast<Special>(go.components()[2].get()));
  EXPECT_EQ(go.GetComponentsInChildren<Probe>().size(), 2u);  // Probe and Special
  EXPECT_EQ(ComponentCast<Probe>(nullptr), nullptr);
}
