// Accessories on attach points: swapping, the empty accessory, caps on ornaments, selectors, scarves,
// VRM avatars.
#include "parts/accessories/AccessoryAvatarSelector.h"
#include "parts/accessories/AccessoryCap.h"
#include "parts/accessories/AccessoryController.h"
#include "parts/accessories/AccessoryGlasses.h"
#include "parts/accessories/AccessoryNone.h"
#include "parts/accessories/AccessoryPet.h"
#include "parts/accessories/AccessoryScarf.h"
#include "parts/accessories/AccessoryWings.h"
#include "parts/clothes/PartsClothes.h"
#include "parts/hair/PartsHair.h"
#include "parts/hair/PartsHairOrnament.h"
#include "parts/PartsModelSetting.h"
#include "tests/parts/PartsFixture.h"

namespace avs::testing {
namespace {

// Paths are relative to a root object, so the same strings find a bone below the avatar and build
// the matching bone below a part.
const std::string kHead = "root/hips/spine/spine_1/spine_2/neck/head";
const std::string kHairRoot = kHead + "/hair_root";

// Builds accessory and hair parts in memory, puts them on the avatar with attach-point names as
// options, and reads the result back through the avatar's accessory controller. Accessory and Hair
// return prefabs whose components a test can still adjust before Put; afterwards Held gives the
// object worn at a point. Destruction is not immediate, so tests that expect an object to be gone
// run a frame first and watch it through an engine::Ref, which turns false once the object is
// destroyed.
class AccessoryTest : public PartsFixture {
 protected:
  void SetUp() override { MakeAvatar(); }
  // Goes through `avatar` on each call, so it follows the VRM test when that test points `avatar`
  // at another model. The accessory pointer must be set by then.
  AccessoryController& accessories() { return *avatar->accessory; }

  // `component` receives a pointer into the prefab, not into the worn object. A test uses it to
  // set fields such as the anchor or ornament index before Put; what is worn afterwards has to be
  // fetched through the controller.
  template <class T>
  std::shared_ptr<engine::Prefab> Accessory(const std::string& name, T** component = nullptr) {
    auto part = MakePart(name);
    T& c = part->root()->template AddComponent<T>();
    if (component) *component = &c;
    return part;
  }
  // What the point holds (its object, in the avatar's scene).
  engine::GameObject* Held(const std::string& point) {
    // A point that holds nothing gives null, so a test that dereferences the result needs the
    // point to be filled.
    IAccessory* a = accessories().Held(point);
    return a ? &a->instance() : nullptr;
  }
  // A hair whose ornament points are named `prefix`_0 ... below an ornament object.
  std::shared_ptr<engine::Prefab> Hair(const std::string& name, int ornaments) {
    auto part = MakePart(name);
    auto& setting = part->root()->AddComponent<PartsModelSetting>();
    setting.partsType = PartsType::Hair;
    engine::Transform& hairRoot = Bone(part->root()->transform(), kHairRoot);
    // The ornament holder made further down hangs below this same transform, so the points belong
    // to the bone tree that is listed here for the hair.
    setting.copyPointList = {{RootBoneType::Hair, &hairRoot}};
    auto& hair = part->root()->AddComponent<PartsHair>();
    hair.skin = &AddRenderer(*part->root(), "mesh_hair", part->root()->transform(), {kHead}, {}, "Avatar/Hair");
    // With zero ornaments no ornament component is added and hair.ornament stays unset, which is a
    // different case from an ornament with an empty list.
    if (ornaments > 0) {
      engine::Transform& holder = Bone(hairRoot, name + "_ornaments");
      auto& o = holder.gameObject().AddComponent<PartsHairOrnament>();
      // The hair's name is part of each point's name, so a parent's name tells which hair a cap
      // sits on: hair_f_0002 with two ornaments gets hair_f_0002_point_0 and hair_f_0002_point_1.
      for (int i = 0; i < ornaments; ++i) o.points.emplace_back(&Bone(holder, name + "_point_" + std::to_string(i)));
      hair.ornament = &o;
    }
    return part;
  }
};

TEST_F(AccessoryTest, ASecondCapReplacesTheFirstOnTheHeadTop) {
  Put(Accessory<AccessoryCap>("accessory_cap_c_0001_01"), {"headtop"});
  // Held as a Ref because the object is looked at again after its destruction, where a plain
  // pointer would dangle.
  engine::Ref<engine::GameObject> first = Held("headtop");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->transform().parent(), avatar->transform().Find(kHead + "/accessory_headtop/anchor_0"));
  EXPECT_TRUE(first->activeSelf());
  Put(Accessory<AccessoryCap>("accessory_cap_c_0002_01"), {"headtop"});
  // Replacement has two stages. Right after Put the old cap still exists, but is inactive and
  // carries the _TBD suffix; after one frame it is gone. Code that searches by name in between
  // therefore does not find it under its old name.
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(first->name(), "accessory_cap_c_0001_01_TBD");
  Frames(1);
  EXPECT_FALSE(first);
  ASSERT_NE(Held("headtop"), nullptr);
  EXPECT_EQ(Held("headtop")->name(), "accessory_cap_c_0002_01");
}

TEST_F(AccessoryTest, TheEmptyAccessoryFromTheCatalogueTakesGlassesOffAndTheAvatarsOwnIsNeverDestroyed) {
  engine::Ref<AccessoryNone> own = accessories().none();
  ASSERT_TRUE(own);
  Put(Accessory<AccessoryGlasses>("accessory_glasses_c_0001_01"), {"eyefront"});
  engine::Ref<engine::GameObject> glasses = Held("eyefront");
  EXPECT_FALSE(own->gameObject().activeSelf());  // the point's previous holder is hidden
  Put(Accessory<AccessoryNone>("none_c_0001_01"), {"eyefront"});
  engine::Ref<engine::GameObject> copy = Held("eyefront");
  ASSERT_TRUE(copy);
  // Shows that the point now holds the instance made from the catalogue part and not the avatar's
  // own empty accessory, so the two lifetimes can be checked apart below.
  EXPECT_NE(copy.get(), &own->gameObject());
  Put(Accessory<AccessoryGlasses>("accessory_glasses_c_0002_01"), {"eyefront"});
  // By now the point has let go of three holders: the avatar's own empty accessory, the first
  // glasses and the catalogue's empty one. The frame lets the pending destruction happen, and just
  // the avatar's own must outlive it.
  Frames(1);
  EXPECT_FALSE(glasses);
  EXPECT_FALSE(copy);
  EXPECT_TRUE(own);
}

TEST_F(AccessoryTest, AnAccessoryForAPointTheAvatarLacksIsDroppedAndAnAnchorBeyondTheListFallsBack) {
  // Counted before either Put, so an equal count after the frame shows that the dropped
  // accessories left no object behind in the scene.
  const size_t before = scene().objectCount();
  Put(Accessory<AccessoryPet>("accessory_pet_c_0001_01"), {"tail"});
  Put(Accessory<AccessoryPet>("accessory_pet_c_0002_01"), {});  // no attach-point option at all
  Frames(1);
  EXPECT_EQ(scene().objectCount(), before);
  EXPECT_TRUE(log.ContainsError("no attach point \"tail\""));
  AccessoryWings* wings = nullptr;
  auto part = Accessory<AccessoryWings>("accessory_wings_c_0001_01", &wings);
  // Index 5 lies past the anchors of this point. The accessory is still worn and goes to anchor_0
  // instead of being dropped, unlike one whose attach point does not exist.
  wings->anchor = 5;
  Put(part, {"spineback"});
  EXPECT_EQ(Held("spineback")->transform().parent()->gameObject().name(), "anchor_0");
}

TEST_F(AccessoryTest, ACapOnAnOrnamentLetsGoBeforeAHairChangeAndSitsOnTheNewHairAfter) {
  Put(Hair("hair_f_0001", 2));
  AccessoryCap* cap = nullptr;
  auto capPart = Accessory<AccessoryCap>("accessory_cap_c_0002_01", &cap);
  // The index counts from zero: 1 chooses the second point, hair_f_0001_point_1.
  cap->ornament = 1;
  Put(capPart, {"headtop"});
  // A plain pointer kept across the hair changes below. It stays valid only because the same cap
  // object is moved from hair to hair and not created anew.
  engine::GameObject* worn = Held("headtop");
  EXPECT_EQ(worn->transform().parent()->gameObject().name(), "hair_f_0001_point_1");
  Put(Hair("hair_f_0002", 2));
  ASSERT_NE(Held("headtop"), nullptr);  // it survived the removal of the old hair's bones
  EXPECT_EQ(worn->transform().parent()->gameObject().name(), "hair_f_0002_point_1");
  // A hair with one point, then one with none (whose cache keeps the destroyed points): the cap
  // stays on its anchor.
  for (int points : {1, 0}) {
    // The name follows the count: one point makes hair_f_0004, none makes hair_f_0003. With one
    // point, the cap's index 1 is already past the end, so both rounds end on the anchor.
    Put(Hair("hair_f_000" + std::to_string(3 + points), points));
    EXPECT_EQ(worn->transform().parent()->gameObject().name(), "anchor_0") << points;
  }
}

TEST_F(AccessoryTest, ASelectorShowsTheVariantOfTheAvatarsBody) {
  auto part = MakePart("accessory_wings_c_0002_01");
  auto& selector = part->root()->AddComponent<AccessoryAvatarSelector>();
  selector.accessoryType = AccessoryType::Wings;
  for (int i = 0; i < 3; ++i) {
    // The variants start as children of the selector's own object; the parent check after Put
    // shows that attaching moves them up beside it.
    auto& variant = part->scene().CreateGameObject("wings_" + std::to_string(i), &part->root()->transform());
    selector.accessories.emplace_back(&variant.AddComponent<AccessoryWings>());
  }
  Put(part, {"spineback"});
  // The worn selector is needed here, because its list refers to the variants on the avatar, while
  // `selector` above belongs to the prefab.
  auto* held = dynamic_cast<AccessoryAvatarSelector*>(accessories().Held("spineback"));
  ASSERT_NE(held, nullptr);
  // Joins the names of the active variants, so two shown at once would give a string such as
  // wings_0wings_1 and fail the comparison.
  auto shown = [&] {
    std::string names;
    for (const auto& v : held->accessories)
      if (v->gameObject().activeSelf()) names += v->gameObject().name();
    return names;
  };
  EXPECT_EQ(shown(), "wings_0");  // before any hair
  // The variants hang directly on the anchor.
  EXPECT_EQ(held->accessories[2]->transform().parent(), held->transform().parent());
  // Indices 2 and 1 pick the variant at that place in the list of three. Both 7, past the end, and
  // -1 fall back to the first variant.
  struct Case {
    int avatarIndex;
    std::string shown;
  } cases[] = {{2, "wings_2"}, {1, "wings_1"}, {7, "wings_0"}, {-1, "wings_0"}};
  for (const Case& c : cases) {
    // A garment says which body; the next hair makes the selector follow.
    avatar->shapeShifter->clothes->current.avatar = c.avatarIndex;
    Put(Hair("hair_f_0001", 0));
    EXPECT_EQ(shown(), c.shown) << c.avatarIndex;
  }
}

TEST_F(AccessoryTest, AScarfGraftsItsChainOnceAndFollowsTheTops) {
  auto part = MakePart("accessory_neck_c_0001_01");
  engine::Transform& partRoot = part->root()->transform();
  // The path down to the neck matches the avatar's skeleton, while scarf_root and scarf_1 exist in
  // the part alone. Those two are what has to be grafted.
  engine::Transform& chain = Bone(partRoot, "root/hips/spine/spine_1/spine_2/neck/scarf_root");
  Bone(chain, "scarf_1");
  // The checks below rely on this bone order: slot 0 is the chain's root, slot 1 its child and
  // slot 2 the neck, which must resolve to the avatar's own bone.
  auto& mesh = AddRenderer(*part->root(), "mesh_scarf", partRoot,
                           {"root/hips/spine/spine_1/spine_2/neck/scarf_root", "root/hips/spine/spine_1/spine_2/neck/scarf_root/scarf_1",
                            "root/hips/spine/spine_1/spine_2/neck"});
  mesh.rootBone = &chain;
  auto& scarf = part->root()->AddComponent<AccessoryScarf>();
  scarf.boneRoot = partRoot.Find("root");
  scarf.scarfRoot = &chain;
  Put(part, {"neckorigin"});
  auto* held = dynamic_cast<AccessoryScarf*>(accessories().Held("neckorigin"));
  ASSERT_NE(held, nullptr);
  engine::Ref<engine::Transform> graft = held->cloneRoot();
  ASSERT_TRUE(graft);
  EXPECT_EQ(graft->parent(), avatar->transform().Find("root/hips/spine/spine_1/spine_2/neck"));
  EXPECT_EQ(held->skin()->bones[0].get(), graft.get());
  EXPECT_EQ(held->skin()->bones[2].get(), graft->parent());
  EXPECT_EQ(held->skin()->rootBone.get(), graft.get());
  // A new tops: the same graft, bound again below the tops' root bone.
  auto tops = MakePart("tops_f_0003_01");
  tops->root()->AddComponent<PartsModelSetting>().partsType = PartsType::Tops;
  auto& clothes = tops->root()->AddComponent<PartsClothes>();
  clothes.clothesType = PartsClothes::ClothesType::Tops;
  clothes.skin = &AddRenderer(*tops->root(), "mesh_garment", tops->root()->transform(), {"root/hips"});
  Put(tops);
  // The same pointer as before the new tops shows that the chain was reused; a second clone would
  // leave two chains below the neck.
  EXPECT_EQ(held->cloneRoot(), graft.get());
  EXPECT_EQ(held->skin()->bones[1].get(), graft->GetChild(0));
  // Discarding it takes the graft away.
  Put(Accessory<AccessoryNone>("none_c_0001_01"), {"neckorigin"});
  Frames(1);
  EXPECT_FALSE(graft);
}

TEST_F(AccessoryTest, AScarfWithoutATopsMeshIsLeftUnboundWithAWarning) {
  // Renaming the object makes the search for the tops mesh fail while the avatar stays otherwise
  // complete.
  Child("mesh_tops").setName("mesh_tops_renamed");
  auto part = MakePart("accessory_neck_c_0002_01");
  part->root()->AddComponent<AccessoryScarf>();
  AddRenderer(*part->root(), "mesh_scarf", part->root()->transform(), {"root/hips"});
  Put(part, {"neckorigin"});
  // The missing mesh prevents the binding but not the wearing: the scarf still occupies its point.
  EXPECT_NE(accessories().Held("neckorigin"), nullptr);
  EXPECT_TRUE(log.Contains("finds no tops mesh"));
}

TEST_F(AccessoryTest, VrmAvatarsTakeOnlyAccessoriesUsableOnThem) {
  engine::GameObject& vrm = scene().CreateGameObject("vrm_model");
  Bone(vrm.transform(), "root/hips/spine");
  // From here on the helpers work on this model instead of the one made in SetUp.
  avatar = &vrm.AddComponent<Avatar>();
  ASSERT_TRUE(avatar->Build(*common));
  ASSERT_TRUE(avatar->accessory);
  Put(Accessory<AccessoryPet>("accessory_pet_c_0001_01"), {"pet"});
  ASSERT_NE(Held("pet"), nullptr);
  EXPECT_EQ(Held("pet")->transform().parent()->gameObject().name(), "anchor_0");
  Put(Accessory<AccessoryCap>("accessory_cap_c_0001_01"), {"pet"});
  // A refused accessory must not disturb the point: the pet put on before is still held after the
  // cap is turned away.
  EXPECT_EQ(Held("pet")->name(), "accessory_pet_c_0001_01");
  EXPECT_EQ(vrm.transform().Find("none_c_0001_01") != nullptr, true);
}

}  // namespace
}  // namespace avs::testing
