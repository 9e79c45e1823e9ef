/*
 * Checks how a change of play reaches an avatar's animation and hand props, using scenes and
 * assets built in code. The play state selects an animator controller by gender and play.
 * Switching to a controller wraps it in an override controller, whose clips then follow persona
 * and clothes. The same play values, mapped to a hand state, decide which prop is visible, while
 * gadgets queue their animator actions until they are active. The controllers under test need
 * Build first; the play and persona variants may arrive later through the LazyBuild calls.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/content/Prefab.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/time/Player.h"
#include "motion/AvatarAnimatorController.h"
#include "motion/AvatarPlayController.h"
#include "motion/GadgetController.h"
#include "motion/HandController.h"
#include "motion/TriggerableGadget.h"

using namespace avs;

namespace {

// The smallest controller the tests need: one layer with one state and no clip. The name matters,
// because the proxies further down refer to their controller by it, as in "stand.json".
std::shared_ptr<engine::AnimatorController> Named(const std::string& name) {
  auto c = std::make_shared<engine::AnimatorController>();
  c->name = name;
  engine::AnimatorController::Layer layer;
  layer.states.push_back({});
  layer.states[0].name = "Idle";
  c->layers.push_back(layer);
  return c;
}

}  // namespace

TEST(AvatarPlayController, PublishesEveryStateAndChoosesItsController) {
  engine::Scene scene;
  auto& play = scene.CreateGameObject("Avatar").AddComponent<AvatarPlayController>();
  play.Build();
  std::vector<AvatarPlayController::State> states;
  std::vector<std::string> controllers;
  auto a = play.OnStateUpdate().Subscribe([&](const AvatarPlayController::State& s) { states.push_back(s); });
  // The event carries a raw pointer, so the name is copied out at once and the later comparisons
  // don't depend on the controller.
  auto b = play.OnControllerUpdate().Subscribe([&](const engine::AnimatorController* const& c) { controllers.push_back(c->name); });
  play.SetPlay(Play::GameSingle);  // no variants yet: the state only
  EXPECT_TRUE(controllers.empty());
  auto variant = std::make_shared<AvatarPlayVariant>();
  variant->variants = {{Gender::Female, Play::GameSingle, Named("f_game")}, {Gender::Male, Play::GameSingle, Named("m_game")}};
  play.LazyBuild(variant);
  // No gender has been given yet, so getting m_game also shows that the state starts as Male.
  EXPECT_EQ(controllers, (std::vector<std::string>{"m_game"}));
  play.UpdateEmotion(EmotionType::Happy, EmotionSubType::Eye);  // not the motion's
  play.UpdateEmotion(EmotionType::Happy, EmotionSubType::Motion);
  EXPECT_EQ(play.Current().emotion, EmotionType::Happy);
  // The true marks the gender as fixed, which is why the UpdateGender that follows has no effect.
  play.SetStatus({true, Gender::Female});
  play.UpdateGender(Gender::Male);  // fixed: ignored
  EXPECT_EQ(play.Current().gender, Gender::Female);
  play.SetPlay(Play::Stand);  // no variant for it: the controller stays
  // The three entries come from LazyBuild, the Motion emotion and SetStatus. The Eye emotion adds
  // none, and neither does Stand, which has no row in the variants.
  EXPECT_EQ(controllers, (std::vector<std::string>{"m_game", "m_game", "f_game"}));  // every publish while one fits
  EXPECT_EQ(states.size(), 5u);
}

TEST(AvatarAnimatorController, SwitchesOnlyToKnownControllersAndClothesWinOverPersona) {
  engine::Scene scene;
  engine::GameObject& go = scene.CreateGameObject("Avatar");
  auto& animator = go.AddComponent<engine::Animator>();
  animator.DriveByOwner();
  auto& anim = go.AddComponent<AvatarAnimatorController>();
  auto base = Named("stand.json");
  auto own = std::make_shared<engine::AnimationClip>();
  own->name = "idle.json";
  // The clip in the state is what gets overridden. GetOverride is asked for it by its own name,
  // "idle.json", while the proxies and clothes use the key "idle".
  base->layers[0].states[0].motion.clip = own;
  anim.Build(base);
  EXPECT_EQ(animator.runtimeAnimatorController, base);
  int before = 0, after = 0;
  auto s1 = anim.OnControllerUpdateBefore().Subscribe([&](const engine::RuntimeAnimatorController* const&) { ++before; });
  // Apply is called from within the after event, so one SetCurrentController both switches the
  // controller and applies its clips.
  auto s2 = anim.OnControllerUpdateAfter().Subscribe([&](const engine::RuntimeAnimatorController* const&) { ++after; anim.Apply(); });
  AvatarPlayVariant play;
  play.variants = {{Gender::Male, Play::Stand, base}};
  play.proxyOverriders = std::make_shared<AnimationClipOverrideProxyBook>();
  play.proxyOverriders->proxies = {{"", "stand.json", {{"idle", own}}}, {"", "stand.json", {}}};  // a repeated name: the first stays
  anim.LazyBuildPlay(play);
  auto other = Named("elsewhere.json");
  anim.SetCurrentController(other.get());  // not in the variants: nothing at all
  // The sum is zero only if neither event fired, so an unknown controller is turned down before
  // the first of them.
  EXPECT_EQ(before + after, 0);
  anim.SetCurrentController(base.get());
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  // This pointer is kept for the rest of the test. Persona and clothes must therefore change the
  // clips of this same override controller, not put a new one in its place.
  auto* over = dynamic_cast<engine::AnimatorOverrideController*>(animator.runtimeAnimatorController.get());
  ASSERT_NE(over, nullptr);

  auto clip = [](const char* name) {
    auto c = std::make_shared<engine::AnimationClip>();
    c->name = name;
    return c;
  };
  AvatarPersonaVariant persona;
  persona.proxyPersonas = std::make_shared<AnimationClipOverrideProxyBook>();
  // The key "idle" occurs twice for one persona. The first pair counts, so cool.json is expected
  // below and second.json never shows up.
  persona.proxyPersonas->proxies = {{"cool", "stand.json", {{"idle", clip("cool.json")}, {"idle", clip("second.json")}}}};
  anim.LazyBuildPersona(persona);
  anim.UpdatePersona("cool");
  EXPECT_EQ(over->GetOverride("idle.json")->name, "cool.json");
  auto& skirt = scene.CreateGameObject("skirt").AddComponent<AnimationClipOverrider>();
  skirt.pairs = {{"idle", clip("skirt.json")}};
  anim.UpdateClothes(&skirt);
  EXPECT_EQ(over->GetOverride("idle.json")->name, "skirt.json");
  // Null means no clothes: their clip is withdrawn and the persona's comes back, without another
  // UpdatePersona.
  anim.UpdateClothes(nullptr);
  EXPECT_EQ(over->GetOverride("idle.json")->name, "cool.json");
  anim.UpdatePersona("nobody");  // no proxy: the clips stay
  EXPECT_EQ(over->GetOverride("idle.json")->name, "cool.json");
  // Body types: an index outside the list keeps the map in use.
  auto map = std::make_shared<engine::HumanoidBoneMap>();
  // With one entry only index 0 is valid, so 7 and -1 test both sides of the range.
  anim.avatars = {map};
  anim.SetAvatar(0);
  anim.SetAvatar(7);
  anim.SetAvatar(-1);
  EXPECT_EQ(animator.avatar, map);
}

TEST(HandController, PropsFollowThePlayAndFallBackForUnknownBodyTypes) {
  engine::Scene scene;
  engine::GameObject& root = scene.CreateGameObject("Avatar");
  engine::GameObject& left = scene.CreateGameObject("leftHand", &root.transform());
  scene.CreateGameObject("rightHand", &root.transform());
  engine::HumanoidBoneMap map;
  map.bones = {{"leftHand", "leftHand"}, {"rightHand", "rightHand"}};
  engine::Prefab phoneTemplate, micTemplate;
  auto& sp = phoneTemplate.scene().CreateGameObject("Smartphone").AddComponent<Smartphone>();
  phoneTemplate.setRoot(&sp.gameObject());
  // One anchor per body type, told apart by x: 0.1 for index 0 and 0.2 for index 1.
  sp.anchor0ForPlimo = {{{0.1f, 0, 0}, {}, 1}, {{0.2f, 0, 0}, {}, 1}};
  sp.anchor0ForVrm = {{0.3f, 0, 0}, {}, 1};
  sp.anchor2ForPortrait = {{0, 0.1f, 0}, {}, 1};
  sp.handScaleOfPlimoForPortrait = 0;  // a bad reference scale: k = 1
  auto& mp = micTemplate.scene().CreateGameObject("Microphone").AddComponent<Microphone>();
  micTemplate.setRoot(&mp.gameObject());

  auto& hands = root.AddComponent<HandController>();
  // The first argument selects the anchor set: true uses the per-body-type list, false, further
  // down, the single anchor for VRM.
  hands.Build(true, map.Resolve(root.transform()), &phoneTemplate, &micTemplate, nullptr);
  ASSERT_TRUE(hands.smartphone && hands.microphone);
  // The prop's bone hangs under the avatar's hand, so the phone moves with the hand.
  EXPECT_EQ(hands.smartphone->bone0->parent(), &left.transform());
  EXPECT_EQ(hands.smartphone->bone0->gameObject().name(), "Smartphone_bone_0");
  EXPECT_FALSE(hands.smartphone->gameObject().activeSelf());
  // PhotoBooth comes last and needs neither prop, so the microphone shown for Singaro has to be
  // hidden again.
  for (Play p : {Play::GameSingle, Play::GameDouble, Play::Singaro, Play::PhotoBooth}) {
    hands.SetState(HandController::PlayToState(p));
    EXPECT_EQ(hands.smartphone->gameObject().activeSelf(), p == Play::GameSingle || p == Play::GameDouble);
    EXPECT_EQ(hands.microphone->gameObject().activeSelf(), p == Play::Singaro);
  }
  hands.SetAvatar(1);
  EXPECT_FLOAT_EQ(hands.smartphone->bone0->localPosition().x, 0.2f);
  // Index 1 was in use, so x = 0.1 proves a fallback to entry 0. AvatarAnimatorController differs
  // here: it keeps its current map.
  hands.SetAvatar(9);  // outside the list: entry 0
  EXPECT_FLOAT_EQ(hands.smartphone->bone0->localPosition().x, 0.1f);

  engine::Scene vrmScene;
  engine::GameObject& vrm = vrmScene.CreateGameObject("Vrm");
  vrmScene.CreateGameObject("leftHand", &vrm.transform());
  auto& vrmHands = vrm.AddComponent<HandController>();
  // The same phone template serves a second avatar, in another scene. This one has no right hand
  // and gets no microphone template, and the phone must still be built.
  vrmHands.Build(false, map.Resolve(vrm.transform()), &phoneTemplate, nullptr, nullptr);
  ASSERT_TRUE(vrmHands.smartphone);
  EXPECT_FALSE(vrmHands.microphone);
  // The reference scale is 0, so k stays 1 whatever hand scale is passed, and bone2 keeps the
  // authored y of 0.1.
  vrmHands.SetScale(2, 1);
  vrmHands.SetState({GameDeviceMode::Smartphone, true});
  EXPECT_FLOAT_EQ(vrmHands.smartphone->bone0->localPosition().x, 0.3f);
  EXPECT_FLOAT_EQ(vrmHands.smartphone->bone2->localPosition().y, 0.1f);
}

TEST(TriggerableGadget, QueuesWhileHiddenKeepsTheNewestAndHidesOnAdhoc) {
  engine::Player player;
  engine::GameObject& root = player.scene().CreateGameObject("Avatar");
  engine::GameObject& gadgetObject = player.scene().CreateGameObject("gadget", &root.transform());
  auto ctl = std::make_shared<engine::AnimatorController>();
  ctl->parameters = {{"View", engine::AnimatorController::ParameterType::Int}, {"Wave_Start", engine::AnimatorController::ParameterType::Trigger}};
  ctl->layers.push_back({});
  ctl->layers[0].states.push_back({});
  auto& animator = gadgetObject.AddComponent<engine::Animator>();
  animator.runtimeAnimatorController = ctl;
  auto& gadget = gadgetObject.AddComponent<TriggerableGadget>();
  gadget.disableWhenAdhockTriggered = true;
  GadgetController gadgets;
  // Build is given the avatar root and has to find the gadget below it, so the gadget is added
  // first.
  gadgets.Build(root);
  player.Step(1.0f / 60);
  gadgets.InvokeTrigger("PhotoBooth_Adhoc");
  EXPECT_FALSE(gadgetObject.activeSelf()) << "hidden at once";
  // Capturing starts after the hiding trigger, so the warning count covers only the flood of
  // actions below.
  engine::Debug::Capture log;
  const int limit = engine::Settings::Current().maxGadgetActions;
  // Together with Wave_Start, limit + 11 actions are sent to a queue that holds limit, so the
  // oldest drop out. One warning stands for all the drops.
  for (int i = 0; i < limit + 10; ++i) gadgets.SetView(i % 5);
  gadgets.InvokeTrigger("Wave_Start");
  EXPECT_EQ(gadget.pendingActions(), size_t(limit));
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
  player.Step(1.0f / 60);
  EXPECT_EQ(gadget.pendingActions(), size_t(limit)) << "waiting while hidden";
  gadgetObject.SetActive(true);
  // A single frame after the gadget is shown empties the whole queue, in order. The last SetView
  // had i = limit + 9, so with a limit of 100, say, View ends at 109 % 5 = 4.
  player.Step(1.0f / 60);
  EXPECT_EQ(gadget.pendingActions(), 0u);
  EXPECT_EQ(animator.GetInteger("View"), (limit + 9) % 5);
  // No transition uses Wave_Start in this controller, so the trigger is still set after the frame.
  EXPECT_TRUE(animator.GetBool("Wave_Start"));
}
