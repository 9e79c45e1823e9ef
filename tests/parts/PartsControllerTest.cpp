// Extra bones of parts on the skeleton: copy points, grafted bones, removable bones, collider wiring.
#include "engine/springbone/SpringBone.h"
#include "parts/body/AdditionalBone.h"
#include "parts/PartsController.h"
#include "parts/PartsModelSetting.h"
#include "parts/body/RemovableBone.h"
#include "tests/parts/PartsFixture.h"

namespace avs::testing {
namespace {

using engine::Transform;
using glm::vec3;

class PartsControllerTest : public PartsFixture {
 protected:
  void SetUp() override { MakeAvatar(); }

  // A part of `type` whose copy points are the given roots (paths below the part's root), each with
  // the listed children.
  std::shared_ptr<engine::Prefab> Garment(const std::string& name, PartsType type,
                                          std::vector<std::pair<RootBoneType, std::vector<std::string>>> roots) {
    auto part = MakePart(name);
    auto& setting = part->root()->AddComponent<PartsModelSetting>();
    setting.partsType = type;
    for (auto& [rootType, children] : roots) {
      // The name is a whole path below the part's root. For Hair it ends in "neck/head/hair_root",
      // so Bone reuses the skeleton from MakePart and adds only the missing end.
      const std::string path(RootBoneTypeUtil::GetExtraBoneName(rootType));
      Transform& r = Bone(part->root()->transform(), path);
      // A child may itself be a path: "hem_set_1/hem_set_2" makes a chain, of which only hem_set_1
      // is a direct child of the copy point.
      for (const auto& c : children) Bone(r, c);
      setting.copyPointList.push_back({rootType, &r});
    }
    return part;
  }
  PartsController& controller() { return *avatar->parts; }
  // Lists direct children only, in sibling order; deeper bones of a chain don't appear.
  std::vector<std::string> ChildNames(RootBoneType type) {
    std::vector<std::string> names;
    for (Transform* c : controller().GetRoot(type)->children()) names.push_back(c->gameObject().name());
    return names;
  }
};

TEST_F(PartsControllerTest, ATopsAfterASetReplacesTheHemAndKeepsTheSetsOtherBones) {
  Put(Garment("setup_f_0001_01", PartsType::Set,
              {{RootBoneType::Hem, {"hem_set_1/hem_set_2"}}, {RootBoneType::Skirt, {"skirt_1"}}, {RootBoneType::Tie, {"tie_1"}}}));
  // The reference stays valid across the next Put, because a part replaces the children of a root
  // and not the root itself.
  Transform& hem = *controller().GetRoot(RootBoneType::Hem);
  const vec3 authored = hem.localPosition();
  hem.setLocalPosition(vec3(5));  // moved since, e.g. by an animation
  auto tops = Garment("tops_f_0003_01", PartsType::Tops, {{RootBoneType::Hem, {"hem_tops_1"}}});
  // The part's root gets a third position, so the final check can tell the authored place from the
  // moved one (5) and the part's own (9).
  tops->root()->transform().Find(RootBoneTypeUtil::GetExtraBoneName(RootBoneType::Hem))->setLocalPosition(vec3(9));
  Put(tops);

  EXPECT_EQ(ChildNames(RootBoneType::Hem), std::vector<std::string>{"hem_tops_1"});
  EXPECT_EQ(hem.localPosition(), authored);  // reset, and not overridden by the part's root
  // The tops bring no skirt or tie root, so what the set hung there has to survive.
  EXPECT_EQ(ChildNames(RootBoneType::Skirt), std::vector<std::string>{"skirt_1"});
  EXPECT_EQ(ChildNames(RootBoneType::Tie), std::vector<std::string>{"tie_1"});
  // The replaced children are gone at once, not at the end of the frame.
  EXPECT_EQ(avatar->transform().Find("root/hips/topshem_root/hem_set_1"), nullptr);
}

TEST_F(PartsControllerTest, GeneRootsAlwaysTakeThePartRootsTransformOthersOnlyWhenOverridden) {
  // Hair appears with the override off and on, while the gene roots have it off and are still
  // copied; this separates the rule for the type from the flag.
  struct Case {
    RootBoneType type;
    bool overrideTransform;
    bool copied;
  } cases[] = {{RootBoneType::Gene1, false, true}, {RootBoneType::Gene3, false, true}, {RootBoneType::Hair, false, false},
               {RootBoneType::Hair, true, true}, {RootBoneType::Wing, true, true}};
  for (const Case& c : cases) {
    Transform& target = *controller().GetRoot(c.type);
    // Read again for each case, since Hair is used twice and its starting position must be the one
    // just before this Put.
    const vec3 before = target.localPosition();
    auto part = Garment("part", PartsType::Body, {{c.type, {"b"}}});
    part->root()->GetComponent<PartsModelSetting>()->overrideTransform = c.overrideTransform;
    Transform& source = *part->root()->transform().Find(RootBoneTypeUtil::GetExtraBoneName(c.type));
    // Position and scale both differ from what Bone gives a new transform, (0, 0.1, 0) and 1, so a
    // copy can't be mistaken for a default.
    source.setLocalPosition(vec3(0.3f, 0.2f, 0.1f));
    source.setLocalScale(vec3(2));
    Put(part);
    EXPECT_EQ(target.localPosition(), c.copied ? vec3(0.3f, 0.2f, 0.1f) : before) << int(c.type);
    EXPECT_EQ(target.localScale(), c.copied ? vec3(2) : vec3(1)) << int(c.type);
  }
}

TEST_F(PartsControllerTest, TheSameHairTwiceLeavesOneSetOfItsGraftedBones) {
  // No copy points are listed, so the grafted ribbon is the only thing this hair adds to the
  // skeleton.
  auto hair = Garment("hair_f_0001", PartsType::Hair, {});
  // A free-standing ribbon that hangs from the head, with a collider it puts on the neck.
  engine::GameObject& ribbon = hair->scene().CreateGameObject("ribbon", &hair->root()->transform());
  Bone(ribbon.transform(), "ribbon_1/ribbon_2");
  // Child 0 is ribbon_1, the upper bone of the chain just made.
  ribbon.transform().GetChild(0)->gameObject().AddComponent<engine::SpringBone>();
  auto& graft = ribbon.AddComponent<AdditionalBone>();
  // The path starts below "root" and names the last bone twice, the form that GetBonePath
  // produces.
  graft.parentPath = "hips/spine/spine_1/spine_2/neck/head/head";
  Transform& neck = *hair->root()->transform().Find("root/hips/spine/spine_1/spine_2/neck");
  auto& collider = hair->scene().CreateGameObject("collider_neck", &neck).AddComponent<engine::SpringBoneCollider>();
  // This points at the collider in the template. Putting the part on makes a copy on the avatar's
  // neck, found afterwards in insColliders.
  graft.addColliders = {&collider};

  Put(hair);
  // The second Put must discard the ribbon and the collider of the first. They hang on the
  // avatar's own head and neck, where clearing the children of a copy point wouldn't reach them.
  Put(hair);
  Frames(1);  // discarded bones go at the end of the frame
  const auto* added = controller().AddedBones(PartsType::Hair);
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(added->size(), 1u);
  Transform& head = *avatar->transform().Find("root/hips/spine/spine_1/spine_2/neck/head");
  int ribbons = 0;
  for (Transform* c : head.children()) ribbons += c->gameObject().name() == "ribbon";
  EXPECT_EQ(ribbons, 1);
  Transform& avatarNeck = *head.parent();
  int colliders = 0;
  for (Transform* c : avatarNeck.children()) colliders += c->gameObject().name() == "collider_neck";
  EXPECT_EQ(colliders, 1);
  // Its spring bones collide with its own collider copy.
  auto* bone = head.Find("ribbon/ribbon_1")->gameObject().GetComponent<engine::SpringBone>();
  ASSERT_NE(bone, nullptr);
  ASSERT_EQ(bone->colliders.size(), 1u);
  // Compares identity: the bone must hold the collider instantiated with this graft, not the
  // template's or one left from the first Put.
  EXPECT_EQ(bone->colliders[0].get(), (*added)[0]->insColliders[0].get());
}

TEST_F(PartsControllerTest, BonePathsRepeatTheLeafAndUnmatchedGraftsHangAtTheTop) {
  Transform& head = *avatar->transform().Find("root/hips/spine/spine_1/spine_2/neck/head");
  // The named start bone is left out of the result and the leaf is written twice. From "spine_1"
  // down to neck that gives "spine_2/neck/neck".
  EXPECT_EQ(AdditionalBone::GetBonePath(&head, "root"), "hips/spine/spine_1/spine_2/neck/head/head");
  EXPECT_EQ(AdditionalBone::GetBonePath(head.parent(), "spine_1"), "spine_2/neck/neck");
  auto part = Garment("hair_f_0002", PartsType::Hair, {});
  engine::GameObject& lost = part->scene().CreateGameObject("lost", &part->root()->transform());
  lost.AddComponent<AdditionalBone>().parentPath = "no/such/bone";
  Put(part);
  const auto* added = controller().AddedBones(PartsType::Hair);
  ASSERT_EQ(added->size(), 1u);
  // The graft has no parent but is still in the list of added bones.
  EXPECT_EQ((*added)[0]->transform().parent(), nullptr);
}

TEST_F(PartsControllerTest, TopsAndSetsSwitchRemovableBonesOtherPartsLeaveThem) {
  Transform& tie = *controller().GetRoot(RootBoneType::Tie);
  // The replacement scale applies while the removable bone is enabled; switched off, the bone is
  // back at scale 1.
  tie.gameObject().AddComponent<RemovableBone>().replaceScale = vec3(0.5f);
  struct Step {
    PartsType type;
    bool enable;
    vec3 scale;
  } steps[] = {{PartsType::Tops, true, vec3(0.5f)}, {PartsType::Bottoms, false, vec3(0.5f)},
               {PartsType::Set, false, vec3(1)}, {PartsType::Shoes, true, vec3(1)}, {PartsType::Set, true, vec3(0.5f)}};
  // Bottoms and Shoes each ask for the opposite of the current state, so obeying them by mistake
  // would show. The scale goes 0.5, 0.5, 1, 1, 0.5.
  for (const Step& s : steps) {
    auto part = Garment("garment", s.type, {});
    part->root()->GetComponent<PartsModelSetting>()->enableRemovableBone = s.enable;
    Put(part);
    EXPECT_EQ(tie.localScale(), s.scale) << int(s.type) << " " << s.enable;
  }
}

TEST_F(PartsControllerTest, ColliderWiringCopiesTheSetAndNeverDuplicates) {
  auto& head = Bone(avatar->transform(), "root/hips/spine/spine_1/spine_2/neck/head/collider_head")
                   .gameObject()
                   .AddComponent<engine::SpringBoneCollider>();
  auto& neck = Bone(avatar->transform(), "root/hips/spine/spine_1/spine_2/neck/collider_neck")
                   .gameObject()
                   .AddComponent<engine::SpringBoneCollider>();
  controller().springBoneColliders = {{RootBoneType::Hair, {&head, &neck}}};
  // MakeAvatar has already built the controller, so it is built again to take in the collider list
  // set just above.
  controller().Build(avatar->gameObject());
  // A bone of the avatar's own that every hair wires (it is not replaced by the hair).
  auto& own = Bone(avatar->transform(), "root/hips/spine/spine_1/spine_2/neck/head/ponytail")
                  .gameObject()
                  .AddComponent<engine::SpringBone>();
  // strand_1 lies below the hair copy point and is replaced by each Put, while the ponytail hangs
  // directly on the head and stays. The two cover fresh and repeated wiring.
  auto part = Garment("hair_f_0001", PartsType::Hair, {{RootBoneType::Hair, {"strand_1"}}});
  const std::string strand = "root/hips/spine/spine_1/spine_2/neck/head/hair_root/strand_1";
  part->root()->transform().Find(strand)->gameObject().AddComponent<engine::SpringBone>();
  // One list mixes a bone the part brings, a bone the avatar owns and a path that leads nowhere,
  // which must be skipped without stopping the rest.
  part->root()->GetComponent<PartsModelSetting>()->springBonePathDataList = {
      {RootBoneType::Hair, {strand, "root/hips/spine/spine_1/spine_2/neck/head/ponytail", "no/such/object"}},
      {RootBoneType::Skirt, {strand}}};  // the avatar has no skirt colliders
  for (int i = 0; i < 3; ++i) Put(part);
  // Three Puts that simply appended would leave 3 x 2 = 6 colliders on this bone.
  EXPECT_EQ(own.colliders.size(), 2u);
  auto* copied = avatar->transform().Find(strand)->gameObject().GetComponent<engine::SpringBone>();
  EXPECT_EQ(copied->colliders.size(), 2u);
  // Bones get their own copy of the list; if they shared it, wiring one bone could grow the set
  // used for the next.
  EXPECT_EQ(controller().springBoneColliders[0].springBoneColliders.size(), 2u);  // the authored set is untouched
}

TEST_F(PartsControllerTest, DuplicateRootsKeepTheFirstAndMissingRootsAreSkipped) {
  Transform& other = Bone(avatar->transform(), "root/hips/other_hair_root");
  Transform* first = controller().GetRoot(RootBoneType::Hair);
  // Added behind the existing entry, so the original root is the first of its type and must win.
  controller().copyPointRootList.push_back({RootBoneType::Hair, &other});
  std::erase_if(controller().copyPointRootList, [](const CopyPointRoot& c) { return c.partsType == RootBoneType::Wing; });
  // The list of roots was edited after the avatar was built, so Build has to run again for the
  // duplicate and the gap to count.
  controller().Build(avatar->gameObject());
  EXPECT_EQ(controller().GetRoot(RootBoneType::Hair), first);
  EXPECT_TRUE(log.ContainsError("a second root of type 0"));
  // The missing wing root comes before the hem, so the hem arrives only if the loop goes on after
  // skipping. The logs give types as numbers: 0 is Hair and 3 is Wing.
  Put(Garment("setup_f_0001_01", PartsType::Set, {{RootBoneType::Wing, {"wing_1"}}, {RootBoneType::Hem, {"hem_1"}}}));
  EXPECT_TRUE(log.Contains("has no root of type 3"));
  EXPECT_EQ(ChildNames(RootBoneType::Hem), std::vector<std::string>{"hem_1"});
}

}  // namespace
}  // namespace avs::testing
