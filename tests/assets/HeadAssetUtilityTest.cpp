/*
 * Checks how asset text is read: legacy parts commands, part names and the loader's setup text.
 * Two tests feed field lists to CommandConvert, one table for rewrites that succeed and one for
 * file names it refuses. The others build a part or a setup value directly and read its fields
 * back, without a scene or a server.
 */
#include <gtest/gtest.h>

#include "assets/AssetLoaderInitializer.h"
#include "assets/HeadAssetUtility.h"
#include "assets/PartsAssetData.h"

using namespace avs;
using Fields = std::vector<std::string>;

// The file name drives the rewrite: "tops", "x", "tops_f_0002_05.prefab" still gives
// "Setup_f_0003". Female tops 0002 and bottoms 0001 move up by one as sets, male top 0004 keeps
// its number, and tops 0003 stay tops. A mouth's trailing number replaces the main one, so 0001_02
// becomes 0002. Fields after the third pass through.
TEST(HeadAssetUtility, RewritesLegacyElementsAndKeepsCurrentOnes) {
  struct Case {
    Fields in, out;
  } cases[] = {
      {{"Tops", "tops_m_0004", "tops_m_0004_01.prefab"}, {"Set", "Setup_m_0004", "Setup_m_0004_01.prefab"}},
      {{"Tops", "tops_m_0003", "tops_m_0003_01.prefab"}, {"Tops", "tops_m_0003", "tops_m_0003_01.prefab"}},
      {{"tops", "x", "tops_f_0002_05.prefab"}, {"Set", "Setup_f_0003", "Setup_f_0003_05.prefab"}},
      {{"Bottoms", "bottoms_f_0001", "bottoms_f_0001_03.prefab", "opt"},
       {"Set", "Setup_f_0002", "Setup_f_0002_03.prefab", "opt"}},
      {{"Tops", "tops_f_0003", "tops_f_0003_01.prefab"}, {"Tops", "tops_f_0003", "tops_f_0003_01.prefab"}},
      {{"Mouth", "mouth_f_0001", "mouth_f_0001_01.prefab"}, {"Mouth", "mouth_f_0001", "mouth_f_0001.prefab"}},
      {{"Mouth", "mouth_f_0001", "mouth_f_0001_02.prefab", "a", "b"}, {"Mouth", "mouth_f_0002", "mouth_f_0002.prefab", "a", "b"}},
      {{"Mouth", "mouth_f_0002", "mouth_f_0002.prefab"}, {"Mouth", "mouth_f_0002", "mouth_f_0002.prefab"}},
      {{"Eye", "eye_f_0001_01", "eye_f_0001_01_04.prefab"}, {"Eye", "eye_f_0001", "eye_f_0001_04.prefab"}},
      {{"Eye", "eye_f_0001", "eye_f_0001_04.prefab"}, {"Eye", "eye_f_0001", "eye_f_0001_04.prefab"}},
      {{"Hair", "hair_f_0002", "hair_f_0002.prefab", "x"}, {"Hair", "hair_f_0002", "hair_f_0002.prefab", "x"}},
  };
  for (const auto& c : cases) {
    auto out = HeadAssetUtility::CommandConvert(c.in);
    // A failed conversion ends the test here, because the next line dereferences the result.
    ASSERT_TRUE(out) << c.in[2];
    EXPECT_EQ(*out, c.out) << c.in[2];
  }
}

// Each error quotes the whole file name, then the reason. "tops_f_0001.prefab" splits at "_" into
// three pieces, one short; the other rows have enough pieces but letters where a number is needed.
TEST(HeadAssetUtility, UnreadableLegacyNamesFail) {
  const struct {
    Fields fields;
    std::string error;
  } bad[] = {
      {{"Tops", "tops_f", "tops_f_0001.prefab"},
       "HeadAssetUtility: \"tops_f_0001.prefab\" has fewer than four \"_\"-pieces"},
      {{"Bottoms", "b", "bottoms_f_00x1_01.prefab"},
       "HeadAssetUtility: \"bottoms_f_00x1_01.prefab\": \"00x1\" is not a number"},
      {{"Mouth", "m", "mouth_f_0001_zz.prefab"},
       "HeadAssetUtility: \"mouth_f_0001_zz.prefab\": \"zz\" is not a number"},
      {{"Eye", "e", "eye_f_0001_aa_01.prefab"},
       "HeadAssetUtility: \"eye_f_0001_aa_01.prefab\": \"aa\" is not a number"},
  };
  for (const auto& c : bad) {
    auto converted = HeadAssetUtility::CommandConvert(c.fields);
    EXPECT_FALSE(converted) << c.fields[2];
    EXPECT_EQ(converted.error(), c.error);
  }
}

TEST(PartsAssetData, LowerCasesNamesAndOptions) {
  PartsAssetData part("Set", "Setup_f_0003", "Setup_f_0003_01.prefab", {"HeadTop"}, 7);
  EXPECT_EQ(part.partsType, PartsType::Set);
  EXPECT_EQ(part.assetBundle, "setup_f_0003");
  EXPECT_EQ(part.assetName, "setup_f_0003_01.prefab");
  EXPECT_EQ(part.options, Fields{"headtop"});
  EXPECT_FALSE(part.done);
  // One call sets both flags, so a failed part also counts as done.
  part.SetError("b;a");
  EXPECT_TRUE(part.done);
  EXPECT_TRUE(part.isError());
  EXPECT_EQ(PartsTypeUtil::GetPartsType("FACEPAINT"), PartsType::FacePaint);
  EXPECT_EQ(PartsTypeUtil::GetPartsType("sign#x"), PartsType::Body);
}

// One field takes the default common bundle and asset, three replace them and a fourth is ignored.
// Two are refused rather than completed with a default.
TEST(AssetLoaderInitializer, ParsesOneOrThreeFields) {
  auto alone = AssetLoaderInitializer::Parse("http://127.0.0.1:8000/Android");
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->url, "http://127.0.0.1:8000/Android");
  EXPECT_EQ(alone->commonBundle, "common");
  EXPECT_EQ(alone->commonAsset, "AvatarCommonAsset.prefab");
  auto three = AssetLoaderInitializer::Parse("file:///c/Android,base,Base.prefab,extra");
  ASSERT_TRUE(three);
  EXPECT_EQ(three->url, "file:///c/Android");
  EXPECT_EQ(three->commonBundle, "base");
  EXPECT_EQ(three->commonAsset, "Base.prefab");
  auto two = AssetLoaderInitializer::Parse("http://x/Android,common");
  EXPECT_FALSE(two);
  EXPECT_EQ(two.error(), "InitAssetBundle needs a base URL alone, or base URL, common bundle and common asset");
}
