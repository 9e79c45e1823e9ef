#include <gtest/gtest.h>

#include <cmath>

#include "engine/gltf/VrmFirstPerson.h"

namespace engine {
namespace {

TEST(VrmFirstPerson, CurvesMapAnglesThroughTheirKeysAndRanges) {
  VrmFirstPerson::CurveMap linear;  // the default: the straight line, 90 degrees to 10
  VrmFirstPerson::CurveMap ease;
  ease.curve = {0, 0, 0, 0, 1, 1, 0, 0};  // flat tangents: smoothstep
  ease.xRange = 40;
  ease.yRange = 1;
  struct Case {
    const VrmFirstPerson::CurveMap& map;
    float degrees, want;
  } cases[] = {
      {linear, 0, 0},   {linear, 45, 5},      {linear, -45, 5}, {linear, 200, 10},
      {ease, 20, 0.5f}, {ease, 10, 0.15625f}, {ease, 40, 1},    {linear, std::nanf(""), 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.map.Map(c.degrees), c.want, 1e-5f) << c.degrees;
}

TEST(VrmFirstPerson, ReadsWritesAndKeepsDefaultsForBadValues) {
  const auto json = nlohmann::json::parse(R"({
    "firstPersonBone": 12, "firstPersonBoneOffset": {"x": 0, "y": 0.07, "z": 0.02},
    "meshAnnotations": [{"mesh": 0, "firstPersonFlag": "ThirdPersonOnly"}, "bad"],
    "lookAtTypeName": "BlendShape",
    "lookAtHorizontalOuter": {"curve": [0, 0, 0, 1, 1, 1, 1, 0], "xRange": 60, "yRange": 1},
    "lookAtVerticalUp": {"curve": [1, 2, 3], "xRange": "wide"}
  })");
  const VrmFirstPerson f = VrmFirstPerson::FromJson(json);
  EXPECT_EQ(f.firstPersonBone, 12);
  EXPECT_FLOAT_EQ(f.firstPersonBoneOffset.z, -0.02f);  // engine frame
  ASSERT_EQ(f.meshAnnotations.size(), 1u);
  EXPECT_EQ(f.meshAnnotations[0].firstPersonFlag, "ThirdPersonOnly");
  EXPECT_EQ(f.lookAtType, VrmFirstPerson::LookAtType::BlendShape);
  EXPECT_EQ(f.lookAtHorizontalOuter.xRange, 60);
  // A curve that is not whole keys and a range that is not a number keep their defaults (a
  // blend-shape look-at's curves end at weight 1).
  EXPECT_EQ(f.lookAtVerticalUp.curve.size(), 8u);
  EXPECT_EQ(f.lookAtVerticalUp.xRange, 90);
  EXPECT_EQ(f.lookAtVerticalUp.yRange, 1);
  EXPECT_EQ(VrmFirstPerson::FromJson(f.ToJson()).ToJson(), f.ToJson());
  EXPECT_FLOAT_EQ(f.ToJson()["firstPersonBoneOffset"]["z"].get<float>(), 0.02f);
}

}  // namespace
}  // namespace engine
