// Gifts and karaoke on the example avatar of the generated sample catalogue, over loopback HTTP:
// host commands in, physics, notifications, the post effect and the avatar's values out.
#include "avatar/Avatar.h"
#include "effects/GiftEffectCracker.h"
#include "effects/GiftEffectDrop.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "motion/TriggerableGadget.h"
#include "tests/support/CatalogueFixture.h"
#include "view/AvatarViewCoordinator.h"
#include "view/LightController.h"
#include "view/LightPreset.h"
#include "view/PostEffectManager.h"

using namespace avs;

namespace {

// Runs on the loaded sample avatar with a fixed step of 1/60 s, so frame counts convert directly
// to time: 48 frames are 0.8 s. The accessors look their object up anew on each use and
// dereference it at once, so they need a current avatar and a main camera that carries a
// PostEffectManager.
class StreamEffectsTest : public avs::testing::SampleAvatarFixture {
 protected:
  Avatar& avatar() { return *manager.avatar()->current(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player.Step(1.0f / 60.0f);
  }
  PostEffectManager& post() {
    return *engine::Camera::Main(player.scene())->gameObject().GetComponent<PostEffectManager>();
  }
};

TEST_F(StreamEffectsTest, ADropHitsTheAvatarsHeadBouncesLandsAndIsReleased) {
  std::vector<AvatarEffect> accepted;
  auto sub = avatar().OnEffect().Subscribe([&](const AvatarEffect& e) { accepted.push_back(e); });
  Call("SetEffectTrigger", "GiftEffect_001");  // waits: gifting is off
  Frames(5);
  ASSERT_FALSE(manager.effect()->isGiftActive());
  Call("InitGifting", "true");
  ASSERT_TRUE(manager.effect()->isGiftActive());
  // The trigger sent while gifting was off fired during InitGifting, so the first pool already
  // holds its object; at(0) would throw if the waiting gift had been lost.
  auto* drop = dynamic_cast<GiftEffectDrop*>(manager.effect()->giftRuntime()->pools()[0].objs().at(0).get());
  ASSERT_NE(drop, nullptr);
  const glm::vec3 head = avatar().effects()->Head()->position();
  int hitFrame = -1, landFrame = -1, released = -1;
  // The limit of 600 frames, 10 s, makes a drop that is never released fail the checks below
  // instead of looping forever.
  for (int frame = 0; frame < 600 && released < 0; ++frame) {
    Frames(1);
    if (hitFrame < 0 && drop->current().phase == 1) hitFrame = frame;
    if (landFrame < 0 && drop->current().phase == 2) landFrame = frame;
    if (!drop->IsActive()) released = frame;
  }
  ASSERT_GE(hitFrame, 0) << "the drop never touched the head at " << head.y;
  ASSERT_GT(landFrame, hitFrame);
  EXPECT_NEAR(released - landFrame, 48, 2);  // the preset's 0.8 s
  // The avatar took the hit's reaction (phase 0 and 2 carry no trigger and are filtered out).
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_EQ(accepted[0].phase, 1);
  EXPECT_EQ(accepted[0].msg.trigger, "Surprise_Start");
}

TEST_F(StreamEffectsTest, ACrackerSwitchesThePostEffectOnAndOffAndUnloadingClearsIt) {
  Call("InitGifting", "true");
  Call("SetEffectTrigger", "GiftEffect_901");
  auto* cracker = dynamic_cast<GiftEffectCracker*>(manager.effect()->giftRuntime()->pools()[2].objs().at(0).get());
  ASSERT_NE(cracker, nullptr);
  // No frame has passed since the trigger: the post effect is set inside the command itself, not
  // on the next update.
  ASSERT_NE(post().mat(), nullptr);
  EXPECT_EQ(post().mat(), cracker->status.postEffect);
  EXPECT_TRUE(post().mat()->HasProperty("_Bloom"));  // the sample cracker blooms the picture
  Frames(30);
  int flying = 0;
  for (const auto& c : cracker->current().crackers) flying += c.particle->particleCount();
  EXPECT_GT(flying, 60);
  // Together with the 30 frames above this makes 125, just past the 120 at which the period of 2 s
  // ends and the material is cleared.
  Frames(95);  // past 2 s
  EXPECT_EQ(post().mat(), nullptr);
  Frames(70);
  EXPECT_FALSE(cracker->IsActive());

  Call("SetEffectTrigger", "GiftEffect_901");
  ASSERT_NE(post().mat(), nullptr);
  Frames(20);
  // Unloading comes 20 frames into the second burst, well before its own end could clear the
  // material, so the clearing must come from the unload.
  Call("UnloadAssetBundleCache");
  EXPECT_EQ(post().mat(), nullptr);
  EXPECT_FALSE(manager.effect()->isGiftActive());
  EXPECT_FALSE(manager.singaro()->isReady());
  // Four seconds is longer than the whole burst, so a timer left over from the cracker would have
  // fired by now.
  Frames(240);
  EXPECT_EQ(post().mat(), nullptr);
}

TEST_F(StreamEffectsTest, KaraokeSetsTheSpeedOnTheAvatarRetunesItAndStopsTwiceWithTheSameValues) {
  // Fixes the mode that the stops must bring back; it has to be set before karaoke starts, because
  // that is when the mode is saved.
  Call("SetMimic", "Default");
  Call("InitSingaro", "true,123.05");
  SingaroEffectManager* stage = manager.singaro()->effectRuntime();
  ASSERT_NE(stage, nullptr);
  ASSERT_EQ(stage->effectRuntimes().size(), 2u);
  engine::Camera* camera = engine::Camera::Main(player.scene());
  EXPECT_TRUE(stage->effectRuntimes()[1]->transform().IsChildOf(camera->transform()));
  EXPECT_TRUE(stage->effectRuntimes()[0]->transform().IsChildOf(stage->transform()));
  EXPECT_NEAR(avatar().ik()->speed, 123.05f / 120, 1e-5f);
  EXPECT_EQ(avatar().mimic(), MimicMode::Singaro);
  EXPECT_EQ(avatar().play()->Current().play, Play::Singaro);
  Call("InitSingaro", "true,161.50");
  EXPECT_EQ(manager.singaro()->effectRuntime(), stage);
  EXPECT_NEAR(avatar().ik()->speed, 161.5f / 120, 1e-5f);
  Frames(30);
  for (int stop = 0; stop < 2; ++stop) {
    Call("InitSingaro", "false");
    EXPECT_EQ(manager.singaro()->effectRuntime(), nullptr);
    EXPECT_EQ(avatar().ik()->speed, 1.0f);
    EXPECT_EQ(avatar().mimic(), MimicMode::Default) << stop;
    EXPECT_EQ(avatar().play()->Current().play, Play::Stand);
  }
}

// Karaoke reaches the stage around the avatar: the camera view (and through it the avatar's
// gadgets), the karaoke light set-up with its animation at the song's tempo, and the motions the
// avatar plays reach that animation; stopping returns the default view and lights.
TEST_F(StreamEffectsTest, KaraokeSwitchesTheViewTheGadgetsAndTheStageLightsWhichFollowTempoAndMotions) {
  using Param = engine::AnimatorController::ParameterType;
  // One controller serves both the light and the gadget, so it declares the parameters of both:
  // Speed and Wave_Start are read on the light, View on the gadget.
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->parameters = {{"Speed", Param::Float}, {"Wave_Start", Param::Trigger}, {"View", Param::Int}};
  controller->layers.push_back({});
  controller->layers[0].states.push_back({});
  controller->layers[0].states[0].name = "Idle";
  // The sample's two set-ups, the karaoke one with a light animation.
  auto preset = std::make_shared<LightPreset>(*std::dynamic_pointer_cast<const LightPreset>(manager.common()->lights));
  ASSERT_EQ(preset->books.size(), 2u);
  ASSERT_EQ(preset->books[1].mode, 1);
  preset->books[1].envs.at(0).lights.at(0).runtime = controller;
  // The preset is a writable copy of the one the manager holds as const, so the added animation
  // takes effect only once it is handed over here.
  manager.lightCtrl()->SetPreset(preset);
  engine::Light& light = *player.scene().Find(SceneSetup::kLightName)->GetComponent<engine::Light>();
  // The light needs an Animator of its own: the karaoke set-up puts the controller on it and the
  // default set-up takes it off again.
  auto& lightAnimator = light.gameObject().AddComponent<engine::Animator>();
  // A gadget on the avatar that follows the camera view.
  engine::GameObject& gadget = player.scene().CreateGameObject("view_gadget", &avatar().transform());
  auto& gadgetAnimator = gadget.AddComponent<engine::Animator>();
  gadgetAnimator.runtimeAnimatorController = controller;
  gadget.AddComponent<TriggerableGadget>();
  AvatarViewCoordinator& view = *avatar().gameObject().GetComponent<AvatarViewCoordinator>();
  Frames(2);

  Call("InitSingaro", "true,150");
  Frames(2);
  EXPECT_EQ(view.current().view, CameraController::View::Singaro);
  EXPECT_EQ(gadgetAnimator.GetInteger("View"), 3);
  EXPECT_FLOAT_EQ(light.intensity, 1.2f) << "the karaoke set-up";
  ASSERT_EQ(lightAnimator.runtimeAnimatorController, controller);
  EXPECT_FLOAT_EQ(lightAnimator.GetFloat("Speed"), 150.0f / 120);
  Call("InitSingaro", "true,90");  // a retune reaches the light too
  // 90 / 120 is 0.75, down from 150 / 120 = 1.25. No frame runs in between, so the command itself
  // must pass the tempo on.
  EXPECT_FLOAT_EQ(lightAnimator.GetFloat("Speed"), 90.0f / 120);
  Call("SetMotionTrigger", "Wave_Start");
  // Checked before the next step, while the trigger is still set; an animator step may use it up.
  EXPECT_TRUE(lightAnimator.GetBool("Wave_Start")) << "the avatar's motion reached the light";

  Call("InitSingaro", "false");
  Frames(2);
  EXPECT_EQ(view.current().view, CameraController::View::Default);
  EXPECT_EQ(gadgetAnimator.GetInteger("View"), 0);
  EXPECT_FLOAT_EQ(light.intensity, 1.0f) << "the default set-up";
  EXPECT_EQ(lightAnimator.runtimeAnimatorController, nullptr) << "the default set-up has no animation";
}

}  // namespace
