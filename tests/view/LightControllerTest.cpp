// The light controller on the sample catalogue's lighting set-ups: the default set-up once the
// common asset is there, the karaoke set-up, lights a set-up does not name, missing set-ups, and a
// new common asset's set-ups.
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/math/Euler.h"
#include "engine/render/Light.h"
#include "tests/support/CatalogueFixture.h"
#include "view/LightController.h"

namespace avs {
namespace {

class LightControllerTest : public testing::SampleAvatarFixture {
 protected:
  engine::Light& Main() { return *player.scene().Find(SceneSetup::kLightName)->GetComponent<engine::Light>(); }
  // The light's rotation is the one these Euler angles make.
  static bool Oriented(const engine::Light& light, const glm::vec3& angles) {
    return std::abs(glm::dot(light.transform().localRotation(), engine::QuatFromEuler(angles))) > 0.9999f;
  }
};

TEST_F(LightControllerTest, SetUpsOrientColourAndSwitchTheNamedLights) {
  LightController* lights = manager.lightCtrl();
  ASSERT_NE(lights, nullptr);
  engine::Light& main = Main();
  EXPECT_TRUE(Oriented(main, {30, 20, 0}));

  // A light the set-ups do not name is switched off by the next set-up.
  engine::GameObject& rim = player.scene().CreateGameObject("Rim Light");
  rim.AddComponent<engine::Light>();
  lights->Build(player.scene(), nullptr);  // picks the new light up; no preset: nothing changes
  EXPECT_TRUE(rim.activeSelf());

  const size_t from = lines().size();
  Call("InitAssetBundle", baseUrl());  // a new common asset: its set-ups reach the controller
  ASSERT_EQ(WaitFor("InitAssetBundle", from).rfind("Complete", 0), 0u);
  EXPECT_FALSE(rim.activeSelf());
  EXPECT_TRUE(main.gameObject().activeSelf());

  ASSERT_TRUE(lights->SetLight(LightController::Mode::Singaro, 0));
  EXPECT_TRUE(Oriented(main, {50, -30, 0}));
  EXPECT_FLOAT_EQ(main.intensity, 1.2f);
  EXPECT_LT(main.color.g, 1.0f);
  // Set-ups the preset lacks change nothing.
  EXPECT_FALSE(lights->SetLight(LightController::Mode::Singaro, 7));
  EXPECT_FALSE(lights->SetLight(static_cast<LightController::Mode>(5), 0));
  EXPECT_FLOAT_EQ(main.intensity, 1.2f);
  // Lights without an animation ignore tempo and triggers.
  lights->SetBeat("speed", 2);
  lights->SetMotionTrigger("wave");
  ASSERT_TRUE(lights->SetLight(LightController::Mode::Default, 0));
  EXPECT_FLOAT_EQ(main.intensity, 1.0f);
}

}  // namespace
}  // namespace avs
