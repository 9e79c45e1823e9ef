// Hair and garments on their renderers, set-ups, bust presets, hair reshapes, colour books and the
// toon-material fix-ups.
#include "engine/render/Material.h"
#include "engine/render/ShaderRegistry.h"
#include "parts/accessories/AccessoryCap.h"
#include "parts/blendshapes/AvatarShapeShifter.h"
#include "parts/materials/MToonManager.h"
#include "parts/clothes/PartsClothes.h"
#include "parts/hair/PartsHair.h"
#include "parts/PartsModelSetting.h"
#include "parts/clothes/PartsSetupOrTops.h"
#include "common/Utility.h"
#include "tests/parts/PartsFixture.h"

namespace avs::testing {
namespace {

using glm::vec3;

// Puts garments, hair and caps on the avatar and checks what reaches its own renderers: mesh,
// bones, visibility, bust scale, hair weights and material colours. Garment builds the clothing
// parts, and the small readers look at the avatar's renderers by name. Several tests depend on the
// order of updates, since a later part must replace, keep or bring back what an earlier one set.
// The colour-book and toon-material tests work directly on a book or a bare renderer.
class ClothesAndColoursTest : public PartsFixture {
 protected:
  void SetUp() override { MakeAvatar(); }
  AvatarClothes& clothes() { return *avatar->shapeShifter->clothes; }

  // The garment's second bone is one the avatar does not have, so binding always meets a missing
  // bone. The set-up component is added just for tops and sets, and only a set turns useSetup on;
  // pass withSetup as false to leave it out.
  std::shared_ptr<engine::Prefab> Garment(const std::string& name, PartsType type, PartsClothes::ClothesType clothesType,
                                          bool withSetup = true) {
    auto part = MakePart(name);
    part->root()->AddComponent<PartsModelSetting>().partsType = type;
    auto& c = part->root()->AddComponent<PartsClothes>();
    c.clothesType = clothesType;
    c.skin = &AddRenderer(*part->root(), "mesh_garment", part->root()->transform(), {"root/hips", "root/hips/extra_bone"});
    if (withSetup && (type == PartsType::Tops || type == PartsType::Set)) {
      auto& s = part->root()->AddComponent<PartsSetupOrTops>();
      s.useSetup = type == PartsType::Set;
    }
    return part;
  }
  // Reads the object's own switch, which does not depend on whether its parents are active.
  bool Active(const std::string& renderer) { return Child(renderer).activeSelf(); }
  float Discard() { return Renderer("mesh_hair").sharedMaterials[0]->GetFloat("_Discard"); }
};

TEST_F(ClothesAndColoursTest, GarmentsGoOnTheirRenderersAndTheSetSwitchesWhichShow) {
  // The sample avatar's body is the skin under every garment and is left on; an avatar whose clothes
  // name a body renderer has it switched off.
  clothes().skin.body = &Renderer("mesh_body");
  // Kept in a variable because the check below compares mesh pointers: the avatar's renderer must
  // share the very mesh of the part.
  auto set = Garment("setup_f_0001_01", PartsType::Set, PartsClothes::ClothesType::Setup);
  Put(set);
  EXPECT_EQ(Renderer("mesh_setup").sharedMesh, set->root()->GetComponent<PartsClothes>()->skin->sharedMesh);
  // Bones the avatar lacks leave empty slots; the root bone is the avatar's hips.
  ASSERT_EQ(Renderer("mesh_setup").bones.size(), 2u);
  EXPECT_EQ(Renderer("mesh_setup").bones[0].get(), avatar->transform().Find("root/hips"));
  EXPECT_EQ(Renderer("mesh_setup").bones[1].get(), nullptr);
  EXPECT_EQ(Renderer("mesh_setup").rootBone.get(), avatar->transform().Find("root/hips"));
  struct Show {
    bool setup, tops, bottoms, socks, shoes, body;
  };
  // `when` names the update in a failure message, since the same six checks run after each one.
  auto expect = [&](Show s, const char* when) {
    EXPECT_EQ(Active("mesh_setup"), s.setup) << when;
    EXPECT_EQ(Active("mesh_tops"), s.tops) << when;
    EXPECT_EQ(Active("mesh_bottoms"), s.bottoms) << when;
    EXPECT_EQ(Active("mesh_socks"), s.socks) << when;
    EXPECT_EQ(Active("mesh_shoes"), s.shoes) << when;
    EXPECT_EQ(Active("mesh_body"), s.body) << when;
  };
  expect({true, false, false, false, false, false}, "set");
  Put(Garment("tops_f_0003_01", PartsType::Tops, PartsClothes::ClothesType::Tops));
  expect({false, true, true, true, true, false}, "tops");
  // Bottoms change nothing of what shows.
  Put(Garment("bottoms_f_0003_01", PartsType::Bottoms, PartsClothes::ClothesType::Bottoms));
  expect({false, true, true, true, true, false}, "bottoms");
  auto separate = Garment("setup_m_0001_01", PartsType::Set, PartsClothes::ClothesType::Setup);
  // The part is still of type Set, so this shows that the useSetup flag, not the part type,
  // decides whether the separate garments are hidden.
  separate->root()->GetComponent<PartsSetupOrTops>()->useSetup = false;
  Put(separate);
  expect({false, true, true, true, true, false}, "a set with useSetup false");
}

TEST_F(ClothesAndColoursTest, ASetOrTopsWithoutItsSettingsStillBringsItsMesh) {
  auto tops = Garment("tops_f_0004_01", PartsType::Tops, PartsClothes::ClothesType::Tops, false);
  // A recognisable value set beforehand. It must still be 3 after the update, as a part without
  // set-up settings has no body index to hand over.
  clothes().current.avatar = 3;
  Put(tops);
  EXPECT_EQ(Renderer("mesh_tops").sharedMesh, tops->root()->GetComponent<PartsClothes>()->skin->sharedMesh);
  EXPECT_EQ(clothes().current.avatar, 3);
  EXPECT_TRUE(clothes().current.useSetup);
  EXPECT_TRUE(log.ContainsError("without PartsSetupOrTops"));
}

TEST_F(ClothesAndColoursTest, BustPresetsComeWithTheGarmentOrFallBackToTheAvatars) {
  engine::Transform& left = *clothes().busts.left;
  // Sets the key that later garments are measured by; it stays in force when clothes change, so
  // Put needs no further call.
  avatar->SetBustScale("f_Small");
  EXPECT_EQ(left.localScale(), vec3(0.85f));  // the avatar's own preset
  auto dress = Garment("setup_f_0002_01", PartsType::Set, PartsClothes::ClothesType::Setup);
  // Uses the same key as the avatar's own preset but another scale, so 0.9 against 0.85 tells
  // which source was used.
  dress->root()->GetComponent<PartsSetupOrTops>()->bustPresets = {{"f_Small", vec3(0.9f), true}};
  Put(dress);
  EXPECT_EQ(left.localScale(), vec3(0.9f));
  // A key the presets lack leaves the busts as they are.
  avatar->SetBustScale("f_Huge");
  EXPECT_EQ(left.localScale(), vec3(0.9f));
  // The unknown key is replaced by a known one first, because the next garment looks up whichever
  // key is current. The 0.85 afterwards shows that the dress's presets went away with the dress.
  avatar->SetBustScale("f_Small");
  Put(Garment("tops_f_0003_01", PartsType::Tops, PartsClothes::ClothesType::Tops));  // no presets of its own
  EXPECT_EQ(left.localScale(), vec3(0.85f));
}

TEST_F(ClothesAndColoursTest, ACapCutsTheHairOnlyWhileWornAndTheSetsReshapeStays) {
  // A hair whose mesh has a shape for the reshapes to weigh.
  auto hair = MakePart("hair_f_0001");
  hair->root()->AddComponent<PartsHair>().skin =
      &AddRenderer(*hair->root(), "mesh_hair", hair->root()->transform(), {"root/hips/spine/spine_1/spine_2/neck/head"},
                   {"Hair.Flat"}, "Avatar/Hair");
  Put(hair);
  auto set = Garment("setup_f_0001_01", PartsType::Set, PartsClothes::ClothesType::Setup);
  // The set asks for no cutting and a weight of 30, which is why _Discard stays 0 while the shape
  // moves.
  set->root()->GetComponent<PartsSetupOrTops>()->hairReshape = {false, 30};
  Put(set);
  EXPECT_EQ(Discard(), 0);
  EXPECT_FLOAT_EQ(Renderer("mesh_hair").GetBlendShapeWeight(0), 30);
  auto cap = MakePart("accessory_cap_c_0001_01");
  auto& c = cap->root()->AddComponent<AccessoryCap>();
  c.useRemove = true;
  // The cap's rate takes the place of the set's: the weight becomes 80, not 110.
  c.reshapeRate = 80;
  Put(cap, {"headtop"});
  EXPECT_EQ(Discard(), 1);
  EXPECT_FLOAT_EQ(Renderer("mesh_hair").GetBlendShapeWeight(0), 80);
  // Another accessory goes on the head top: the cap comes off with that update.
  auto none = MakePart("none_c_0001_01");
  none->root()->AddComponent<AccessoryNone>();
  Put(none, {"headtop"});
  // The weight returns to 30 and not to 0, so the set's reshape has to be remembered while a cap
  // overrides it.
  EXPECT_EQ(Discard(), 0);
  EXPECT_FLOAT_EQ(Renderer("mesh_hair").GetBlendShapeWeight(0), 30);
}

TEST_F(ClothesAndColoursTest, ColourBooksSnapToTheNearestPrimaryColour) {
  ColorProxyBook book;
  book.primaryPropertyName = "_HairBlendColor";
  // The first two rows hold the same colours in opposite order and both choose #ff1010, so
  // nearness decides and not position. They also show that a code may come with or without the
  // hash sign and in either letter case.
  struct Case {
    std::vector<std::vector<std::string>> proxies;  // primary codes (an empty list: a proxy without units)
    std::string code;
    std::string expected;  // the chosen proxy's primary code
  } cases[] = {
      {{{"#ff1010"}, {"#00ff00"}}, "ff0000", "#ff1010"},
      {{{"#00ff00"}, {"#ff1010"}}, "#FF0000", "#ff1010"},
      {{{"#202020"}, {"#202020"}}, "#000000", "#202020"},  // a tie: the earlier one
      {{{}, {"#0000ff"}}, "#ff0000", "#0000ff"},           // a proxy without units is passed over
      {{}, "a80016", "a80016"},                             // an empty book makes a proxy of the code
      {{{}}, "zzz", "zzz"},                                 // only unusable proxies: as an empty book
  };
  for (const Case& c : cases) {
    book.proxies.clear();
    for (size_t i = 0; i < c.proxies.size(); ++i) {
      ColorProxy p;
      for (const auto& code : c.proxies[i]) p.units.push_back({"_HairBlendColor", code});
      // The second unit carries the proxy's index, #000000 for the first and #000001 for the
      // second, so tied proxies with equal primary codes can be told apart. The code keeps six
      // digits only for indices below ten.
      if (!p.units.empty()) p.units.push_back({"_Second", "#00000" + std::to_string(i)});
      book.proxies.push_back(p);
    }
    ColorProxy chosen = book.GetProxy(c.code);
    ASSERT_NE(chosen.primaryUnit(), nullptr) << c.code;
    EXPECT_EQ(chosen.primaryUnit()->code, c.expected) << c.code;
    // A proxy made from the code alone takes the book's primary property name, so it can be
    // written to a material like any other.
    if (c.proxies.empty()) EXPECT_EQ(chosen.primaryUnit()->name, "_HairBlendColor");
    if (c.code == "#000000") EXPECT_EQ(chosen.units.at(1).code, "#000000");  // the first of the tie
  }
  // A code that cannot be parsed gives white instead of failing.
  EXPECT_EQ((ColorUnit{"_X", "nonsense"}.color()), engine::Color::White());
}

TEST_F(ClothesAndColoursTest, HairAndSkinColoursStayOnNewlyCopiedMaterials) {
  // The requested hair colour #d0a060 differs from #cca666 by 4, 6 and 6 per channel and is far
  // from #1e1a1a, so the second entry is chosen. The skin book has one entry, which wins whatever
  // is asked.
  hairBook->proxies = {{{{"_HairBlendColor", "#1e1a1a"}}}, {{{"_HairBlendColor", "#cca666"}}}};
  skinBook->proxies = {{{{"_SkinColor", "#805C45"}, {"_SkinBlendColor", "#FFFFFF"}}}};
  avatar->SetHairColor(Utility::MustParseHtmlString("#d0a060"));
  avatar->SetSkinColor(Utility::MustParseHtmlString("#7f5f44"));
  // Looks the material up again on each call, because putting on a new hair changes which material
  // the renderer holds.
  auto hairColour = [&] { return Renderer("mesh_hair").sharedMaterials[0]->GetColor("_HairBlendColor"); };
  EXPECT_EQ(hairColour(), Utility::MustParseHtmlString("#cca666"));
  EXPECT_EQ(Renderer("mesh_body").sharedMaterials[0]->GetColor("_SkinColor"), Utility::MustParseHtmlString("#805C45"));
  // A new hair arrives with its own (white) material; the colour is written again.
  auto hair = MakePart("hair_f_0001");
  auto& h = hair->root()->AddComponent<PartsHair>();
  h.skin = &AddRenderer(*hair->root(), "mesh_hair", hair->root()->transform(), {"root/hips/spine/spine_1/spine_2/neck/head"},
                        {}, "Avatar/Hair");
  Put(hair);
  EXPECT_EQ(hairColour(), Utility::MustParseHtmlString("#cca666"));
  // The template's material itself was not changed.
  EXPECT_EQ(h.skin->sharedMaterials[0]->GetColor("_HairBlendColor"), engine::Color::White());
}

TEST_F(ClothesAndColoursTest, ToonMaterialsTakeTheRenderStateOfTheirBlendMode) {
  engine::GameObject& root = scene().CreateGameObject("vrm");
  auto& r = AddRenderer(root, "body", root.transform(), {}, {}, "VRM/MToon");
  // Modes 0 to 2 each bring a queue, a tag and keywords. Mode 3 must change nothing, so its row
  // repeats the values written before the reset.
  struct Case {
    float mode;
    int queue;
    std::string renderType;
    bool alphaTest, alphaBlend;
  } cases[] = {{0, 2000, "Opaque", false, false},
               {1, 2450, "TransparentCutout", true, false},
               {2, 3000, "Transparent", false, true},
               {3, 1234, "Mine", false, false}};
  for (const Case& c : cases) {
    auto& m = *r.sharedMaterials[0];
    m.SetFloat("_BlendMode", c.mode);
    // The rows share one material, so the state is set anew for each. Queue 1234 and the tag Mine
    // match none of the first three results, which makes a skipped write visible.
    m.setRenderQueue(1234);
    m.SetOverrideTag("RenderType", "Mine");
    m.DisableKeyword("_ALPHATEST_ON");
    m.DisableKeyword("_ALPHABLEND_ON");
    MToonManager(root).Reset();
    EXPECT_EQ(m.renderQueue(), c.queue) << c.mode;
    EXPECT_EQ(m.GetTag("RenderType"), c.renderType) << c.mode;
    EXPECT_EQ(m.IsKeywordEnabled("_ALPHATEST_ON"), c.alphaTest) << c.mode;
    EXPECT_EQ(m.IsKeywordEnabled("_ALPHABLEND_ON"), c.alphaBlend) << c.mode;
  }
  auto& m = *r.sharedMaterials[0];
  // The outline keyword and the texture are put in place first; otherwise the checks below would
  // pass even if the two calls did nothing.
  m.EnableKeyword("MTOON_OUTLINE_WIDTH_WORLD");
  m.SetTexture("_SphereAdd", std::make_shared<engine::Texture2D>());
  MToonManager(root).SetNoOutline();
  MToonManager(root).SetNoMatCap();
  EXPECT_FALSE(m.IsKeywordEnabled("MTOON_OUTLINE_WIDTH_WORLD"));
  EXPECT_EQ(m.GetTexture("_SphereAdd"), nullptr);
}

}  // namespace
}  // namespace avs::testing
