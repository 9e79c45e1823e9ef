#include <gtest/gtest.h>

#include "engine/anim/HumanoidBoneMap.h"
#include "engine/content/DataAssetReader.h"
#include "engine/content/DataAssetRegistry.h"
#include "engine/core/Scene.h"

using namespace engine;

TEST(HumanoidBoneMap, ReadsFromADataAssetAndResolvesAgainstAModel) {
  DataAssetRegistry::Register<HumanoidBoneMap>();
  const char* text = R"({"type":"HumanoidBoneMap","fields":{"bones":[
      {"bone":"hips","path":"root/hips"},{"bone":"spine","path":"root/hips/spine"},
      {"bone":"hips","path":"root"},{"bone":"tail","path":"root/hips"},{"bone":"head","path":"root/nowhere"}]}})";
  auto read = DataAssetReader::Read(text, "humanoid.json", {});
  ASSERT_TRUE(read) << read.error();
  auto asset = std::dynamic_pointer_cast<HumanoidBoneMap>(*read);
  ASSERT_NE(asset, nullptr);
  ASSERT_EQ(asset->bones.size(), 5u);

  Scene scene;
  GameObject& model = scene.CreateGameObject("Avatar");
  GameObject& root = scene.CreateGameObject("root", &model.transform());
  GameObject& hips = scene.CreateGameObject("hips", &root.transform());
  GameObject& spine = scene.CreateGameObject("spine", &hips.transform());
  std::vector<std::string> problems;
  const auto bones = asset->Resolve(model.transform(), &problems);
  EXPECT_EQ(bones.size(), 2u);
  EXPECT_EQ(bones.Get("hips"), &hips.transform());
  EXPECT_EQ(bones.Get("spine"), &spine.transform());
  EXPECT_EQ(bones.Get("head"), nullptr);
  EXPECT_EQ(problems.size(), 3u);  // the duplicate, the unknown name, the missing path
  const auto missing = HumanoidBoneMap::MissingRequired(bones);
  EXPECT_EQ(missing.size(), HumanoidBoneMap::RequiredBoneNames().size() - 2);
  EXPECT_TRUE(HumanoidBoneMap::IsBoneName("upperChest"));
  EXPECT_FALSE(HumanoidBoneMap::IsBoneName("Hips"));
}
