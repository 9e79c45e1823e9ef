/*
 * Checks what Scene::Instantiate does with each kind of field when it copies a tree of objects.
 * Link and Holder list their fields in a TypeInfo, and the test fills a Holder with references
 * into its own tree, references out of it and a shared asset. It then copies the tree into a
 * second scene and compares pointers to tell remapped references from shared ones.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/core/TypeInfo.h"

using namespace engine;

namespace {

struct Tex : Asset {
  const char* kind() const override { return "Texture2D"; }
};

struct Link {
  ENGINE_RECORD(Link)
  std::string label;
  Ref<Transform> target;
};

struct Holder : Behaviour {
  ENGINE_COMPONENT(Holder)
  int count = 0;
  Ref<Transform> self;
  Ref<GameObject> outside;
  std::shared_ptr<Tex> texture;
  std::vector<Link> links;
  int runtimeOnly = 0;  // not reflected: not copied
};

const TypeInfo& Link::StaticType() {
  static const TypeInfo t = TypeBuilder<Link>("Link").Field("label", &Link::label).Field("target", &Link::target).Build();
  return t;
}

// Built once, on the first call, and returned by reference afterwards. A new Holder field has to
// be listed here for the copy to carry it: count arrives as 7, while the unlisted runtimeOnly is 5
// in the source and 0 in the copy.
const TypeInfo& Holder::StaticType() {
  static const TypeInfo t = TypeBuilder<Holder>("Holder")
                                .Base<Behaviour>()
                                .Field("count", &Holder::count)
                                .Field("self", &Holder::self)
                                .Field("outside", &Holder::outside)
                                .Field("texture", &Holder::texture)
                                .Field("links", &Holder::links)
                                .Build();
  return t;
}

}  // namespace

TEST(Instantiate, RemapsReferencesInsideTheCopyAndSharesTheRest) {
  Scene templates(false);
  Scene scene;
  GameObject& outside = scene.CreateGameObject("outside");
  GameObject& root = templates.CreateGameObject("root");
  GameObject& child = templates.CreateGameObject("child", &root.transform());
  child.SetActive(false);
  auto texture = std::make_shared<Tex>();
  Holder& h = root.AddComponent<Holder>();
  h.count = 7;
  h.self = &child.transform();
  h.outside = &outside;
  h.texture = texture;
  // One target lies inside the copied tree and one outside, so references within records in a
  // vector must be told apart element by element.
  h.links = {{"to-root", &root.transform()}, {"away", &outside.transform()}};
  h.runtimeOnly = 5;
  h.setEnabled(false);

  GameObject& copy = scene.Instantiate(root);
  Holder* hc = copy.GetComponent<Holder>();
  ASSERT_NE(hc, nullptr);
  EXPECT_NE(hc, &h);
  EXPECT_EQ(hc->count, 7);
  EXPECT_FALSE(hc->enabled());
  EXPECT_EQ(hc->runtimeOnly, 0);
  Transform* childCopy = copy.transform().Find("child");
  ASSERT_NE(childCopy, nullptr);
  EXPECT_FALSE(childCopy->gameObject().activeSelf());
  EXPECT_EQ(hc->self.get(), childCopy);                 // inside the tree: remapped
  EXPECT_EQ(hc->outside.get(), &outside);               // outside: shared
  EXPECT_EQ(hc->texture, texture);                      // assets: shared
  EXPECT_EQ(hc->links[0].target.get(), &copy.transform());
  EXPECT_EQ(hc->links[1].target.get(), &outside.transform());
  EXPECT_EQ(h.self.get(), &child.transform());          // the source is untouched
  // The copy belongs to the scene Instantiate was called on, so the source scene still has its
  // single root.
  EXPECT_EQ(templates.roots().size(), 1u);
}
