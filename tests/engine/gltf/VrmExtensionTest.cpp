/*
 * Checks VrmExtension by reading one JSON text that mixes known, unknown and wrongly typed
 * members, then writing it back. The parsed fields are compared first, then the written JSON, and
 * last a second read and write. Together these show that conversion loses nothing it should carry
 * and settles after one pass.
 */
#include <gtest/gtest.h>

#include "engine/gltf/VrmExtension.h"

namespace engine {
namespace {

TEST(VrmExtension, ReadsWritesAndKeepsUnknownMembers) {
  nlohmann::json vrm = nlohmann::json::parse(R"({
    "specVersion": "0.0",
    "meta": {"title": "Plimo", "version": "v0.1.0", "author": "someone"},
    "humanoid": {"humanBones": [{"bone": "hips", "node": 3}]},
    "blendShapeMaster": {"blendShapeGroups": [
      {"name": "A", "presetName": "a", "binds": [{"mesh": 1, "index": 4, "weight": 100}]}]},
    "secondaryAnimation": {
      "boneGroups": [{"stiffiness": 2, "gravityDir": {"x": 0, "y": -1, "z": 0.5}, "bones": [5]}],
      "colliderGroups": [{"node": 7, "colliders": [{"offset": {"x": 0, "y": 0, "z": 0.1}, "radius": 0.05}]}]},
    "firstPerson": {"firstPersonBone": 9},
    "vendorThing": [1, 2, 3],
    "materialProperties": "not an array"
  })");
  VrmExtension x = VrmExtension::FromJson(vrm);
  EXPECT_EQ(x.meta.title, "Plimo");
  ASSERT_EQ(x.humanoid.humanBones.size(), 1u);
  EXPECT_EQ(x.humanoid.humanBones[0].node, 3);
  ASSERT_EQ(x.blendShapeGroups.size(), 1u);
  EXPECT_EQ(x.blendShapeGroups[0].binds[0].index, 4);
  ASSERT_EQ(x.boneGroups.size(), 1u);
  EXPECT_EQ(x.boneGroups[0].stiffiness, 2);
  // Reading negates z, so 0.5 in the JSON becomes -0.5 here; ToJson negates it again, which the
  // check for 0.5 below relies on.
  EXPECT_EQ(x.boneGroups[0].gravityDir, glm::vec3(0, -1, -0.5f));  // engine frame
  EXPECT_EQ(x.colliderGroups[0].colliders[0].offset, glm::vec3(0, 0, -0.1f));
  EXPECT_TRUE(x.materialProperties.empty());  // wrong type: ignored

  nlohmann::json out = x.ToJson();
  EXPECT_EQ(out["vendorThing"], vrm["vendorThing"]);
  EXPECT_EQ(out["firstPerson"], vrm["firstPerson"]);
  EXPECT_FLOAT_EQ(out["secondaryAnimation"]["boneGroups"][0]["gravityDir"]["z"].get<float>(), 0.5f);
  VrmExtension again = VrmExtension::FromJson(out);
  // Compared with the first output rather than the input, because the input holds a
  // materialProperties value that reading drops.
  EXPECT_EQ(again.ToJson(), out);
}

}  // namespace
}  // namespace engine
