/*
 * Plays motions on the sample avatar through host commands and checks the result in animator
 * states, bone positions, blend-shape weights and rendered pictures. Commands change the
 * controller, the clips or the clothes; stepping the player then lets the animation act, except
 * where a test wants the effect at once. Commands that load something answer through callback
 * lines, which have to be awaited before the avatar is examined. The last test serves the motion
 * assets late, to see an avatar change over from its first controller.
 */
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "avatar/Avatar.h"
#include "avatar/AvatarManager.h"
#include "engine/anim/AnimatorOverrideController.h"
#include "engine/core/GameObject.h"
#include "engine/math/Euler.h"
#include "engine/render/Png.h"
#include "engine/render/RenderToPng.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "tests/support/CatalogueFixture.h"

using namespace avs;

namespace {

class AvatarMotionTest : public avs::testing::SampleAvatarFixture {
 protected:
  // Looked up on each call, so after a new model is loaded the helpers read the new avatar and not
  // the old one.
  Avatar& avatar() { return *manager.avatar()->current(); }
  // Takes the humanoid name and resolves it through the animator's own avatar, so one name serves
  // both body types whatever their transforms are called.
  engine::Transform& Bone(const char* humanBone) {
    engine::Transform* t = avatar().animator()->avatar->Resolve(avatar().transform()).Get(humanBone);
    EXPECT_NE(t, nullptr) << humanBone;
    return *t;
  }
  void Seconds(float s) {
    // Rounds to whole frames: 0.9 s gives 54 steps and 1/60 s gives one. Without the added half, a
    // product just under a whole number would lose a frame.
    for (int i = 0; i < int(s * 60 + 0.5f); ++i) player.Step(1.0f / 60.0f);
  }
  // Height of a bone above the avatar's root, in the avatar's frame.
  float Height(const char* bone) { return avatar().transform().InverseTransformPoint(Bone(bone).position()).y; }
  // Null when the animator runs a controller that is not an override controller; callers check for
  // that.
  const engine::AnimatorOverrideController* Override() {
    return dynamic_cast<const engine::AnimatorOverrideController*>(avatar().animator()->runtimeAnimatorController.get());
  }
  // Gives the clip that now stands in for "f_idle.json", or that name itself when nothing replaces
  // it. An empty result means there is no override controller at all.
  std::string IdleClip() {
    const auto* o = Override();
    if (!o) return "";
    const engine::AnimationClip* c = o->GetOverride("f_idle.json");
    return c ? c->name : "f_idle.json";
  }
  float Weight(const char* shape) {
    for (auto* r : player.scene().FindObjectsOfType<engine::SkinnedMeshRenderer>())
      if (r->sharedMesh)
        if (int i = r->sharedMesh->GetBlendShapeIndex(shape); i >= 0) return r->GetBlendShapeWeight(i);
    // The -1 returned below would pass the checks that a weight is small, so a missing shape has
    // to fail here by itself.
    ADD_FAILURE() << "no blend shape " << shape;
    return -1;
  }
  // Draws to a file and reads it back, so the comparison covers the picture as written. A failed
  // read is reported and leaves an empty image.
  engine::Image Render(const std::string& name) {
    const std::string path = (root / name).string();
    auto drawn = engine::RenderToPng(player.scene(), path, 192, 256);
    EXPECT_TRUE(drawn) << drawn.error();
    auto read = engine::ReadPng(path);
    EXPECT_TRUE(read) << read.error();
    engine::Image image = read ? std::move(*read) : engine::Image{};
    return image;
  }
  // Counts pixels that differ in their first three bytes; a fourth channel is not compared. The
  // loops follow the size of a, so both pictures need the same size.
  static int Changed(const engine::Image& a, const engine::Image& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) n += std::memcmp(a.At(x, y), b.At(x, y), 3) != 0;
    return n;
  }
};

TEST_F(AvatarMotionTest, AWaveRaisesTheHandAndReturnsAndEveryTriggerIsPublished) {
  std::vector<std::string> published;
  auto sub = avatar().OnPlayTrigger().Subscribe([&](const Trigger& t) { published.push_back(t.origin); });
  ASSERT_NE(Override(), nullptr) << "the play assets chose the stand controller";
  EXPECT_EQ(avatar().animator()->runtimeAnimatorController->name, "f_stand.json");
  // Lets the idle play before the hand's resting height is taken.
  Seconds(0.5f);
  const float rest = Height("rightHand");
  const size_t callbacks = lines().size();
  Call("SetMotionTrigger", "Wave_Start");
  Seconds(0.9f);
  EXPECT_TRUE(avatar().animator()->GetCurrentAnimatorStateInfo(0).IsName("Wave"));
  EXPECT_GT(Height("rightHand"), Height("head")) << "the hand is up";
  Seconds(2.5f);
  EXPECT_TRUE(avatar().animator()->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  // The idle moves the body a little, so the hand only has to come back to within 0.03 of its
  // earlier height.
  EXPECT_NEAR(Height("rightHand"), rest, 0.03f);
  EXPECT_FALSE(avatar().motion()->current.isPlaying) << "the motion's state ended it";
  // A trigger no controller knows: nothing moves, but it is the current motion and published.
  Call("SetAnimationTrigger", "Moonwalk_Start");
  Seconds(0.5f);
  EXPECT_TRUE(avatar().animator()->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_EQ(avatar().motion()->current.trigger.origin, "Moonwalk_Start");
  EXPECT_EQ(published, (std::vector<std::string>{"Wave_Start", "Moonwalk_Start"}));
  // The count was taken before the first trigger, so it covers both the known and the unknown one.
  EXPECT_EQ(lines().size(), callbacks) << "triggers send no callbacks";
}

TEST_F(AvatarMotionTest, PlayModesPutThePropsInTheHands) {
  HandController& hands = *avatar().hands();
  ASSERT_TRUE(hands.smartphone && hands.microphone);
  Seconds(0.2f);
  const engine::Image stand = Render("stand.png");
  // The vertical part of the prop's up direction: 1 is upright, 0 lies flat, and the absolute
  // value lets upside down count as upright. Above 0.8 means within about 37 degrees of vertical,
  // below 0.5 more than 60 degrees away.
  auto up = [](const HandProp& p) { return std::abs(p.transform().up().y); };
  auto near = [&](const HandProp& p, const char* bone) {
    // Both checks are needed: a prop can be parented to the right hand bone and still float away
    // from it.
    EXPECT_TRUE(p.transform().IsChildOf(Bone(bone))) << bone;
    EXPECT_LT(glm::length(p.transform().position() - Bone(bone).position()), 0.2f) << bone;
  };
  struct Case {
    const char* command;
    bool phone, mic, upright;
    const char* controller;
  };
  // The rows run in order on one avatar, each starting from the state the row before it left.
  // "Dancing" therefore expects exactly what "Game_Double" set, and moving it would change its
  // expected values. The mixed spellings show that case does not matter.
  const Case cases[] = {{"game_single", true, false, true, "f_game_single.json"},
                        {"Game_Double", true, false, false, "f_game_double.json"},
                        {"Dancing", true, false, false, "f_game_double.json"},  // unknown: nothing changes
                        {"SINGARO", false, true, true, "f_singaro.json"},
                        {"PhotoBooth", false, false, false, "f_photobooth.json"},
                        {"Stand", false, false, false, "f_stand.json"}};
  for (const Case& c : cases) {
    Call("SetPlay", c.command);
    Seconds(0.5f);
    EXPECT_EQ(hands.smartphone->gameObject().activeInHierarchy(), c.phone) << c.command;
    EXPECT_EQ(hands.microphone->gameObject().activeInHierarchy(), c.mic) << c.command;
    EXPECT_EQ(avatar().animator()->runtimeAnimatorController->name, c.controller) << c.command;
    if (c.phone) {
      near(*hands.smartphone, "leftHand");
      if (c.upright) EXPECT_GT(up(*hands.smartphone), 0.8f) << c.command;
      else EXPECT_LT(up(*hands.smartphone), 0.5f) << c.command;
    }
    if (c.mic) near(*hands.microphone, "rightHand");
    // More than 200 of the 49152 pixels must differ from the standing picture.
    if (std::string(c.command) == "game_single") EXPECT_GT(Changed(stand, Render("phone.png")), 200) << "the phone shows";
  }
}

TEST_F(AvatarMotionTest, PersonaAndClothesSwapTheIdleWithoutRestartingIt) {
  // The example avatar wears a skirted set, whose idle wins over any persona's.
  EXPECT_EQ(IdleClip(), "f_idle_skirt.json");
  Call("SetPersona", "f_Cool");
  EXPECT_EQ(IdleClip(), "f_idle_skirt.json");
  Call("UpdateAllParts", "Set,setup_c_0001,setup_c_0001_01.prefab");
  // rfind with position 0 tests whether the answer begins with "Complete". The test stops if it
  // does not, since the idle expected next depends on the new clothes.
  ASSERT_EQ(WaitFor("UpdateAllParts").rfind("Complete", 0), 0u);
  EXPECT_EQ(IdleClip(), "f_idle_cool.json") << "without the skirt the persona's idle plays";
  Seconds(1.0f);
  engine::Animator& animator = *avatar().animator();
  // No frame is stepped between here and the comparison, so a changed time could only come from
  // the clip swap restarting the state.
  const float before = animator.GetCurrentAnimatorStateInfo(0).normalizedTime;
  const glm::quat arm = Bone("leftUpperArm").localRotation();
  Call("SetPersona", "f_Boyish");
  EXPECT_EQ(IdleClip(), "f_idle_boyish.json");
  EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, before, 1e-5f) << "the state keeps its time";
  // The absolute dot product of two unit quaternions is 1 for the same rotation, whatever their
  // signs. Below 0.99 the arm has turned by more than about 16 degrees, so the pose was evaluated
  // again during the command.
  EXPECT_LT(std::abs(glm::dot(Bone("leftUpperArm").localRotation(), arm)), 0.99f) << "the new clip shows at once";
  Call("SetPersona", "f_Normal");
  EXPECT_EQ(IdleClip(), "f_idle.json");
  Call("SetPersona", "x_Unknown");  // no such persona: the clips stay
  EXPECT_EQ(IdleClip(), "f_idle.json");
  // A fixed persona ignores the host.
  avatar().animatorController()->SetStatus({true, "f_Cool"});
  // Setting the status applies the fixed persona at once, without a host command or a frame.
  EXPECT_EQ(IdleClip(), "f_idle_cool.json");
  Call("SetPersona", "f_Boyish");
  EXPECT_EQ(IdleClip(), "f_idle_cool.json");
  // The skirt again: its idle wins; the persona's comes back when it goes.
  Call("UpdateAllParts", "Set,setup_f_0003,setup_f_0003_01.prefab");
  // An answer to the first UpdateAllParts is already among the lines, so the wait begins at their
  // present end to catch the second one.
  ASSERT_EQ(WaitFor("UpdateAllParts", lines().size()).rfind("Complete", 0), 0u);
  EXPECT_EQ(IdleClip(), "f_idle_skirt.json");
}

// The face has one holder at a time. While the motion's event runs, the host's emotion and mouth
// values are accepted but not shown, and the blinker is held as well.
TEST_F(AvatarMotionTest, AFacialMotionShapesTheFaceAndHoldsBlinkAndLipSyncUntilItsEnd) {
  Call("SetMouthWeight_A", "0");
  Call("SetMotionTrigger", "Surprise_Start");
  Seconds(0.4f);
  // Also makes the blink check below meaningful: that loop samples only during the event, and
  // would pass with no samples.
  EXPECT_TRUE(avatar().current.isPlayingFacialEvent);
  EXPECT_GT(Weight("Mouth.o"), 50.0f) << "the clip's expression command";
  // Emotions and lip sync wait while the event holds the face.
  Call("SetEmotion", "sad");
  Call("SetMouthWeight_A", "1");
  Seconds(0.2f);
  // The host asked for a fully open "a" 0.2 s ago, yet its shape stays shut.
  EXPECT_LT(Weight("Mouth.a"), 1.0f);
  EXPECT_LT(Weight("Eye.Sad"), 1.0f);
  float closed = 0;
  for (int i = 0; i < 50; ++i) {
    Seconds(1.0f / 60);
    // Frames after the event's end are left out, because the blinker may close the eyes again
    // then.
    if (avatar().current.isPlayingFacialEvent) closed = std::max(closed, Weight("Eye.Left"));
  }
  EXPECT_LT(closed, 1.0f) << "no blink during the event";
  Seconds(1.5f);
  EXPECT_FALSE(avatar().current.isPlayingFacialEvent) << "the state's end sent End";
  EXPECT_LT(Weight("Eye.Left"), 5.0f) << "the eyes are open";
}

// One set of humanoid clips on both body types and every body-scale preset: the bones keep their
// lengths and the feet stay above the ground.
TEST_F(AvatarMotionTest, EveryClipFitsEveryBodyTypeAndPreset) {
  const char* states[] = {"Idle", "Wave", "Goodbye", "Nod", "Bow", "Surprise", "Sweet", "Excite", "Pose_1", "Pose_2", "Pose_3"};
  const char* chain[] = {"hips", "spine", "chest", "upperChest", "neck", "head"};
  const char* arm[] = {"rightUpperArm", "rightLowerArm", "rightHand"};
  const char* leg[] = {"leftUpperLeg", "leftLowerLeg", "leftFoot", "leftToes"};
  for (const char* model : {"avatar_f_model", "avatar_m_model"}) {
    // The fixture has already loaded the female model, so only the male one is loaded here.
    if (std::string(model) == "avatar_m_model") {
      Call("LoadAvatarModel", "avatar_m_model,Avatar.prefab;Body,body_m_0001,body_m_0001_01.prefab");
      ASSERT_EQ(WaitFor("LoadAvatarModel", lines().size() - 0).rfind("Complete", 0), 0u);
      Seconds(0.1f);
    }
    // Index 7 is the letter after "avatar_", so "avatar_f_model" gives 'f' and the first preset
    // becomes "f_Tiny".
    const char g = model[7];
    for (const char* size : {"Tiny", "Small", "Medium", "Tall"}) {
      Call("SetBoneScale", std::string(1, g) + "_" + size);
      engine::Animator& animator = *avatar().animator();
      animator.Play("Idle", 0, 0);
      // An update of zero seconds applies the pose just chosen without moving time on, so no
      // frames are needed.
      animator.Update(0);
      // Measures the distance between neighbouring bones, so six bones give five lengths.
      auto lengths = [&](const char* const* bones, size_t n) {
        std::vector<float> out;
        for (size_t i = 0; i + 1 < n; ++i) out.push_back(glm::length(Bone(bones[i + 1]).position() - Bone(bones[i]).position()));
        return out;
      };
      // The reference is the idle's first pose, taken after the preset is applied: presets may
      // change bone lengths, clips may not.
      const auto restChain = lengths(chain, 6), restArm = lengths(arm, 3), restLeg = lengths(leg, 4);
      for (const char* state : states)
        for (float t : {0.1f, 0.35f, 0.6f, 0.9f}) {
          // The last argument is a fraction of the state's length, so 0.35 is the pose at 35
          // percent. Play returns false for a state the controller lacks, which stops the test
          // before an old pose is measured.
          ASSERT_TRUE(animator.Play(state, 0, t)) << state;
          animator.Update(0);
          const auto c = lengths(chain, 6), a = lengths(arm, 3), l = lengths(leg, 4);
          for (size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(c[i], restChain[i], 1e-4f) << model << size << state;
          for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], restArm[i], 1e-4f) << model << size << state;
          for (size_t i = 0; i < l.size(); ++i) EXPECT_NEAR(l[i], restLeg[i], 1e-4f) << model << size << state;
          // Heights are taken from the avatar's root, and a joint may lie at most 0.005 below it.
          for (const char* foot : {"leftFoot", "rightFoot", "leftToes", "rightToes"})
            EXPECT_GT(Height(foot), -0.005f) << model << " " << size << " " << state << " " << foot;
        }
    }
  }
}

// The play and persona assets served late: the avatar built without them runs the common asset's
// controller, and takes them over when they arrive.
class LateLazyTest : public avs::testing::CatalogueFixture {};

TEST_F(LateLazyTest, PlayAndPersonaAssetsThatArriveLaterReachTheAvatar) {
  // getenv gives null when the variable is unset, hence the fallback to "build" under the working
  // directory.
  const char* binary = std::getenv("AVS_BINARY_DIR");
  const std::filesystem::path catalogue = std::filesystem::path(binary ? binary : "build") / "catalogue" / "Android";
  // Without a built catalogue the test is skipped and not failed.
  if (!std::filesystem::exists(catalogue / "Android")) GTEST_SKIP() << "no sample catalogue";
  Serve(catalogue);
  // The hold has to be in place before the first command, or the bundle could be delivered before
  // the avatar is built.
  SetFault("motion_play", avs::testing::Fault::Hold);
  Call("InitAssetBundle", baseUrl());
  ASSERT_EQ(WaitFor("InitAssetBundle").rfind("Complete", 0), 0u);
  Call("LoadAvatarModel", "avatar_m_model,Avatar.prefab;SetGender:Male");
  ASSERT_EQ(WaitFor("LoadAvatarModel").rfind("Complete", 0), 0u);
  Avatar& avatar = *manager.avatar()->current();
  // This is a male avatar with an "f_" controller: gender has no say until the play assets arrive.
  EXPECT_EQ(avatar.animator()->runtimeAnimatorController->name, "f_stand.json") << "the common asset's controller";
  EXPECT_FALSE(avatar.current.isReadyPlayLazy);
  // Taken before the release, so the wait below cannot miss an answer that comes quickly.
  const size_t from = lines().size();
  Release("motion_play");
  ASSERT_NE(WaitFor("LoadLazy", from), "");
  // The persona assets become ready separately, and SetPersona below needs them.
  RunUntil([&] { return avatar.current.isReadyPersonaLazy; }, 600);
  EXPECT_TRUE(avatar.current.isReadyPlayLazy);
  EXPECT_EQ(avatar.animator()->runtimeAnimatorController->name, "m_stand.json") << "chosen by gender and play";
  Call("SetPersona", "m_Cool");
  const auto* o = dynamic_cast<const engine::AnimatorOverrideController*>(avatar.animator()->runtimeAnimatorController.get());
  ASSERT_NE(o, nullptr);
  // GetOverride gives null for a clip that has no replacement, so this guards the name check after
  // it.
  ASSERT_NE(o->GetOverride("m_idle.json"), nullptr);
  EXPECT_EQ(o->GetOverride("m_idle.json")->name, "m_idle_cool.json");
}

}  // namespace
