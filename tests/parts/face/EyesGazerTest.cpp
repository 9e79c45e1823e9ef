/*
 * Moves one gazer through a series of camera positions by hand, so later checks build on the state
 * earlier calls left.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "parts/face/EyesGazer.h"

using namespace avs;

namespace {

TEST(EyesGazer, FollowsTheCameraCentresWithoutOneAndKeepsItsTargetWithTheCameraAtTheEyes) {
  engine::Scene scene(false);
  engine::GameObject& point = scene.CreateGameObject("eye_point");
  point.transform().setPosition({0, 1.5f, 0});
  EyesGazer gazer;
  gazer.eyePoint = &point.transform();
  gazer.scaler = {0.01f, 0.01f};
  gazer.speed = 1000;  // no easing: one step reaches the target
  gazer.IsGazing = true;
  const glm::vec3 right{1, 1.5f, 1};  // 45 degrees to the eye point's right, level
  gazer.UpdateGaze(1, &right);
  // 45 degrees times the 0.01 scaler is 0.45, and a camera level with the eye point gives 0 for y.
  EXPECT_NEAR(gazer.target.x, 0.45f, 1e-4f);
  EXPECT_NEAR(gazer.target.y, 0, 1e-4f);
  const glm::vec3 atTheEyes{0, 1.5f, 0};
  gazer.UpdateGaze(1, &atTheEyes);
  EXPECT_NEAR(gazer.target.x, 0.45f, 1e-4f) << "no direction: the target stays";
  gazer.UpdateGaze(1, nullptr);
  EXPECT_EQ(gazer.target, glm::vec2(0, 0)) << "no camera: centred";
  // Turns the gaze back to 0.45 first, so the zero below comes from the forced Default and not
  // from the earlier centring.
  gazer.UpdateGaze(1, &right);
  gazer.ForceGaze = FacialForceGaze::Default;
  gazer.UpdateGaze(1, &right);
  EXPECT_EQ(gazer.current, glm::vec2(0, 0));
  gazer.IsGazing = false;
  gazer.ForceGaze = FacialForceGaze::Gaze;
  gazer.UpdateGaze(1, &right);
  EXPECT_NEAR(gazer.current.x, 0.45f, 1e-4f);
}

}  // namespace
