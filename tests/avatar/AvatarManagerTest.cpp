/*
 * Checks the registry of avatar slots and the status data that avatars carry. Tests place simple
 * avatars, each a root with one enabled and one disabled renderer, into numbered slots and watch
 * what registry calls do to them. Late-arriving assets are handled by scene routines, so that test
 * steps the player between its checks. The remaining tests follow a status out to JSON and back in
 * from it.
 */
#include <gtest/gtest.h>

#include "avatar/AvatarManager.h"
#include "avatar/AvatarUtility.h"
#include "engine/json/JsonRecord.h"
#include "common/VrmPlimoData.h"
#include "engine/content/DataAsset.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Player.h"

using namespace avs;

namespace {

class AvatarManagerTest : public ::testing::Test {
 protected:
  // An avatar with two renderers, the second switched off.
  Avatar& Place(int slot) {
    // The renderers hang under the root, so hiding an avatar has to reach its children. The pair
    // reads {true, false} as placed.
    engine::GameObject& root = player.scene().CreateGameObject("model");
    Avatar& avatar = root.AddComponent<Avatar>();
    for (int i = 0; i < 2; ++i) {
      auto& r = player.scene().CreateGameObject("mesh", &root.transform()).AddComponent<engine::MeshRenderer>();
      r.setEnabled(i == 0);
    }
    registry[slot]->SetAvatar(&avatar);
    return avatar;
  }
  std::vector<bool> Enabled(Avatar& a) {
    std::vector<bool> out;
    for (auto* r : a.gameObject().GetComponentsInChildren<engine::MeshRenderer>(true)) out.push_back(r->enabled());
    return out;
  }
  engine::Player player;
  // Declared after the player, so it is destroyed before the scene whose avatars it refers to.
  AvatarManager registry;
};

}  // namespace

TEST_F(AvatarManagerTest, ShowExclusiveHidesTheOthersAndRevertShowsExactlyThose) {
  registry.Init(3);
  Avatar& a = Place(0);
  Avatar& b = Place(1);
  Avatar& c = Place(2);
  // The shown avatar keeps this pattern too: showing must not switch on a renderer that was off.
  // Index -1 hides nobody.
  const std::vector<bool> asPlaced{true, false};
  struct Case {
    int index;
    std::vector<bool> a, b, c;
  } cases[] = {
      {0, asPlaced, {false, false}, {false, false}},
      {2, {false, false}, {false, false}, asPlaced},
      {-1, asPlaced, asPlaced, asPlaced},
  };
  for (const auto& k : cases) {
    registry.ShowExclusive(k.index);
    EXPECT_EQ(Enabled(a), k.a) << k.index;
    EXPECT_EQ(Enabled(b), k.b) << k.index;
    EXPECT_EQ(Enabled(c), k.c) << k.index;
    registry.RevertExclusive();
    EXPECT_EQ(Enabled(b), asPlaced) << k.index;  // the switched-off renderer stays off
  }
  registry.ShowExclusive(0);
  registry.ShowExclusive(1);  // a second one first reverts the first
  EXPECT_EQ(Enabled(a), (std::vector<bool>{false, false}));
  registry.RevertExclusive();
  // Without the revert inside the second call, the hidden state of a and c would have been taken
  // for their own, and this would leave them invisible.
  EXPECT_EQ(Enabled(a), asPlaced);
  EXPECT_EQ(Enabled(c), asPlaced);
}

TEST_F(AvatarManagerTest, LazyBuildReachesAvatarsPlacedLaterAndEndsWithDroppedSlots) {
  registry.Init(2);
  AvatarLazyAsset::Avatar lazy;
  lazy.play = std::make_shared<engine::DataAsset>();
  registry.LazyBuild(player.scene(), lazy);
  // One routine waits for each slot, although both are still empty.
  EXPECT_EQ(player.scene().routines().running(), 2u);
  player.Step(0.016f);
  Avatar& later = Place(0);
  player.Step(0.016f);
  EXPECT_TRUE(later.current.isReadyPlayLazy);
  EXPECT_EQ(player.scene().routines().running(), 1u);  // slot 1 still waits
  registry.Init(1);                                     // ...until it leaves the registry
  player.Step(0.016f);
  EXPECT_EQ(player.scene().routines().running(), 0u);
}

TEST_F(AvatarManagerTest, ToVrmDataNamesTheObjectAndCarriesTheStatus) {
  // Init is not called here, so the test relies on a new registry already having slot 0.
  Avatar& a = Place(0);
  a.status.hand.handScale = 2;
  a.status.vrm.canWink = true;
  const VrmPlimoData data = a.ToVrmData();
  // The object was created as "model"; the exported name and path follow the slot number instead.
  EXPECT_EQ(data.vrm.name, "Avatar_0");
  EXPECT_EQ(data.vrm.path, "Avatar_0");
  EXPECT_EQ(data.vrm.coder, VrmPlimoData::Coder::Raw);
  const nlohmann::json json = nlohmann::json::parse(engine::json::ToText(data));
  EXPECT_EQ(json["avatar"]["status"]["hand"]["handScale"], 2.0);
  EXPECT_EQ(json["avatar"]["status"]["vrm"]["canWink"], true);
  EXPECT_EQ(json["avatar"]["status"]["vrm"]["rootScale"], 1.0);
  EXPECT_EQ(json["gltf"]["maxTextureSize"], 4096);
  // The coder is written as its number, so Raw appears as 0 and not as text.
  EXPECT_EQ(json["vrm"]["coder"], 0);
}

// Defaults hold inside a group that is present, as with handScale beside deviceScale, and for
// groups left out entirely, as with face. A value of the wrong type fails the whole parse, and the
// error names its path, "play.gender".
TEST(AvatarUtility, ParseStatusKeepsDefaultsForMissingKeys) {
  auto status = AvatarUtility::ParseStatus(R"({"hand":{"deviceScale":2},"vrm":{"canWink":true}})");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->hand.handScale, 1);
  EXPECT_EQ(status->hand.deviceScale, 2);
  EXPECT_FLOAT_EQ(status->face.headScale, 0.1f);
  EXPECT_TRUE(status->vrm.canWink);
  EXPECT_TRUE(status->vrm.useHipParentAsRoot);
  EXPECT_FALSE(AvatarUtility::ParseStatus("not json"));
  auto wrongType = AvatarUtility::ParseStatus(R"({"play":{"gender":"male"}})");
  EXPECT_FALSE(wrongType);
  EXPECT_NE(wrongType.error().find("play.gender"), std::string::npos);
}
