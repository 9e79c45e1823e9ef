// Body-scale presets with the head's neck variant, and the blend-shape proxy's easing.
#include "engine/springbone/SpringBone.h"
#include "parts/blendshapes/BlendShapeProxy.h"
#include "parts/body/BoneScaleController.h"
#include "parts/face/PartsHead.h"
#include "tests/parts/PartsFixture.h"

namespace avs::testing {
namespace {

using glm::vec3;

// Fills the body-scale settings first, then makes the avatar, and checks the effect by reading
// bones' local scales. A preset name comes from two sources, SetBoneScale and the postfix of the
// head being worn, and a change of either one applies the scales anew. The last tests leave
// scaling aside: they cover how spring bones settle and how the blend-shape proxy moves weights on
// the face renderer.
class BodyShapeTest : public PartsFixture {
 protected:
  void SetUp() override {
    // Hips scaled by size; the long-neck variant also stretches the neck.
    boneScales->preNormalizeBoneNames = {"root/hips", "root/hips/spine/spine_1/spine_2/neck"};
    // A setting lists the preset names it answers to, then its scales by bone path. The third
    // answers to two names and includes a path the avatar lacks, which must not stop the spine
    // from being scaled. The last makes the empty string a name that matches.
    boneScales->boneScaleSettings = {
        {{"f_Small"}, {{"hips", "root/hips", vec3(0.9f)}}},
        {{"f_Small_LongNeck"}, {{"hips", "root/hips", vec3(0.9f)}, {"neck", "root/hips/spine/spine_1/spine_2/neck", vec3(1, 1.3f, 1)}}},
        {{"f_Tall", "f_Tall_LongNeck"}, {{"spine", "root/hips/spine", vec3(1.1f)}, {"missing", "root/no/bone", vec3(2)}}},
        {{""}, {{"hips", "root/hips", vec3(0.5f)}}},
    };
    MakeAvatar();
  }
  // Local scale leaves out what parents contribute, so hips at 0.9 do not show in the neck's
  // value. The path must exist, as the result of Find is dereferenced.
  vec3 Scale(const std::string& path) { return avatar->transform().Find(path)->localScale(); }
  void PutHead(const std::string& postfix) {
    auto head = MakePart("head_" + postfix);
    head->root()->AddComponent<PartsHead>().boneScalePresetPostfix = postfix;
    Put(head);
  }
};

TEST_F(BodyShapeTest, ThePresetNameTakesTheHeadsPostfixOnlyWhenItHasNoVariantOfItsOwn) {
  // f_Small with _LongNeck joins to f_Small_LongNeck, but f_Small_ShortNeck already names a neck
  // variant and stays as it is. A missing or empty preset gives the empty name even when the head
  // has a postfix.
  struct Case {
    std::optional<std::string> preset, postfix;
    std::string name;
  } cases[] = {{"f_Small", "_LongNeck", "f_Small_LongNeck"}, {"f_Small_ShortNeck", "_LongNeck", "f_Small_ShortNeck"},
               {"f_Small", std::nullopt, "f_Small"},       {"f_Small", "", "f_Small"},
               {std::nullopt, "_LongNeck", ""},            {"", "_LongNeck", ""}};
  for (const Case& c : cases) {
    BoneScaleController::State s{c.preset, c.postfix};
    EXPECT_EQ(s.ModifiedPresetName(), c.name) << c.preset.value_or("(none)") << " + " << c.postfix.value_or("(none)");
  }
}

TEST_F(BodyShapeTest, EachChangeReappliesFromScratch) {
  struct Step {
    const char* what;
    std::function<void()> act;
    vec3 hips, neck, spine;
  };
  const vec3 one(1);
  // The steps run in order on one avatar and build on each other. When f_Tall is set, the
  // long-neck head is still on, so the name looked up is f_Tall_LongNeck; that setting scales no
  // hips or neck, and both must return to one.
  Step steps[] = {
      {"small", [&] { avatar->SetBoneScale("f_Small"); }, vec3(0.9f), one, one},
      {"a long-neck head", [&] { PutHead("_LongNeck"); }, vec3(0.9f), vec3(1, 1.3f, 1), one},
      {"tall, which scales the spine only", [&] { avatar->SetBoneScale("f_Tall"); }, one, one, vec3(1.1f)},
      {"a plain head", [&] { PutHead(""); }, one, one, vec3(1.1f)},
      {"a name no setting lists", [&] { avatar->SetBoneScale("f_Giant"); }, one, one, one},
      {"the empty name, which one setting lists", [&] { avatar->SetBoneScale(""); }, vec3(0.5f), one, one},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(Scale("root/hips"), s.hips) << s.what;
    EXPECT_EQ(Scale("root/hips/spine/spine_1/spine_2/neck"), s.neck) << s.what;
    EXPECT_EQ(Scale("root/hips/spine"), s.spine) << s.what;
  }
}

TEST_F(BodyShapeTest, SpringBonesArePausedDuringAChangeAndADisabledOneStaysDisabled) {
  auto& on = avatar->transform().Find("root/hips/topshem_root")->gameObject().AddComponent<engine::SpringBone>();
  auto& off = avatar->transform().Find("root/hips/skirt_root")->gameObject().AddComponent<engine::SpringBone>();
  // Disabled before the change, so the test can tell restoring the earlier state from simply
  // enabling every spring bone afterwards.
  off.setEnabled(false);
  avatar->SetBoneScale("f_Small");
  EXPECT_TRUE(on.enabled());
  EXPECT_FALSE(off.enabled());
}

TEST_F(BodyShapeTest, ForceDynamicsSettlesTheEnabledSpringBonesOfEveryAvatar) {
  // Builds a root and a tip, each offset sideways by 0.1, and returns the tip. With no stiffness
  // and some gravity, an enabled chain has nothing to hold it level and swings down.
  auto chain = [&](const std::string& name, bool enabled) {
    engine::Transform& first = Bone(avatar->transform(), "root/hips/" + name + "_1/" + name + "_2");
    engine::Transform& root = *first.parent();
    root.setLocalPosition(vec3(0.1f, 0, 0));
    first.setLocalPosition(vec3(0.1f, 0, 0));
    auto& bone = root.gameObject().AddComponent<engine::SpringBone>();
    bone.rootBones = {&root};
    bone.stiffnessForce = 0;
    bone.gravityPower = 1;
    bone.setEnabled(enabled);
    return &first;
  };
  engine::Transform* on = chain("on", true);
  engine::Transform* off = chain("off", false);
  // Heights are taken before the settling. The enabled tip must sink by more than 0.05, half its
  // distance from the root, and the disabled one must not move.
  const float onBefore = on->position().y, offBefore = off->position().y;
  registry.ForceDynamics(10, 0.1f);
  EXPECT_LT(on->position().y, onBefore - 0.05f);
  EXPECT_FLOAT_EQ(off->position().y, offBefore);
}

TEST_F(BodyShapeTest, TheProxyEasesTowardsItsTargetAndClampsWeights) {
  auto& face = Renderer("mesh_face");
  const int fatIndex = face.sharedMesh->GetBlendShapeIndex("Face.Fat"),
            longIndex = face.sharedMesh->GetBlendShapeIndex("Face.Long");
  ASSERT_GE(fatIndex, 0);
  ASSERT_GE(longIndex, 0);
  // One renderer with five entries: two shapes the mesh has, a negative index, a default-made
  // entry and an index far past the end. The last three must be skipped without stopping the good
  // ones.
  std::vector<BlendShapeBag> bags = {{&face,
                                      {{"Face.Fat", fatIndex, "Face.Fat"},
                                       {"Face.Long", longIndex, "Face.Long"},
                                       {"Face.Gone", -1, "unknown"},
                                       {},
                                       {"Face.Far", 9999, "Face.Far"}}}};
  // The last number governs the speed. With 1, a step of 1/60 second covers 1/60 of the remaining
  // way; with 1000, a single step is enough to arrive, as the drop from 100 to 0 below shows.
  BlendShapeAddress fat{"Fat", "mesh_face", "Face.Fat", 1}, longer{"Long", "mesh_face", "Face.Long", 1000},
      gone{"Gone", "mesh_face", "Face.Gone", 1}, far{"Far", "mesh_face", "Face.Far", 1};
  BlendShapeProxy proxy(*avatar->shapeShifter->head, &bags);
  proxy.SetValue(fat, 1.0f);
  // Values outside 0 to 1 are cut to that range before they become weights: 1.7 ends at 100, and
  // -3 later ends at 0.
  proxy.SetValue(longer, 1.7f);
  proxy.SetValue(gone, 1.0f);
  proxy.SetValue(far, 1.0f);
  for (int i = 0; i < 60; ++i) proxy.Step(1.0f / 60.0f);
  // Each frame covers 1/60 of the remaining distance: about 63 after one second.
  EXPECT_NEAR(face.GetBlendShapeWeight(fatIndex), 100.0f * (1.0f - std::pow(59.0f / 60.0f, 60.0f)), 0.01f);
  EXPECT_FLOAT_EQ(face.GetBlendShapeWeight(longIndex), 100);
  proxy.SetValue(longer, -3);
  proxy.Step(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(face.GetBlendShapeWeight(longIndex), 0);
  // The missing shapes (a negative index, an index past the mesh's shapes) and the empty tuple were
  // each reported once, not every frame; nothing was written past the mesh's shapes.
  size_t missing = 0, pastTheEnd = 0, empty = 0;
  for (const auto& line : log.lines()) {
    // A comparison adds 1 when it holds and 0 otherwise, so these sums count the matching log
    // lines over all 61 steps.
    missing += line.text == "blend shape not found: mesh_face >> Face.Gone";
    pastTheEnd += line.text == "blend shape not found: mesh_face >> Face.Far";
    empty += line.text == "tupple is null: mesh_face";
  }
  EXPECT_EQ(missing, 1u);
  EXPECT_EQ(pastTheEnd, 1u);
  EXPECT_EQ(empty, 1u);
  // The weight list may be shorter than the number of shapes, but index 9999 must not have made it
  // grow.
  EXPECT_LE(face.blendShapeWeights.size(), static_cast<size_t>(face.sharedMesh->blendShapeCount()));
}

}  // namespace
}  // namespace avs::testing
