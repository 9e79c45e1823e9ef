// The face of a VRM avatar: the sample avatar exported with SaveAvatarAsVrm and loaded back with
// LoadVrmRuntime takes the host's face commands. Checked on the loaded meshes' blend-shape weights
// (the presets bind the avatar's own face keys, so they keep their names) and its eye bones, with
// time driven by frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "avatar/Avatar.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Scene.h"
#include "engine/gltf/GlbReader.h"
#include "engine/gltf/GlbWriter.h"
#include "engine/math/Euler.h"
#include "engine/render/Camera.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/vrm/LoadedVrmFixture.h"
#include "vrm/VrmPlimoBuilder.h"

namespace avs {
namespace {

namespace fs = std::filesystem;
using Preset = VrmBlendShapeProxy::Preset;

class VrmFaceTest : public testing::LoadedVrmFixture {
 protected:
  void SetUp() override {
    LoadedVrmFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    builder_ = avatar().gameObject().GetComponent<VrmPlimoBuilder>();
    ASSERT_TRUE(builder_);
    ASSERT_EQ(avatar().face(), static_cast<IFacialExpression*>(builder_));
    avatar().autoBlink()->setEnabled(false);  // only the test moves the eyelids
    Frames(5);
  }
  IFacialExpression& face() { return *avatar().face(); }
  // The weight of a named blend shape on the VRM avatar's first renderer that has it.
  float Weight(const char* shape) {
    for (auto* r : avatar().gameObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
      if (r->sharedMesh)
        if (int i = r->sharedMesh->GetBlendShapeIndex(shape); i >= 0) return r->GetBlendShapeWeight(i);
    ADD_FAILURE() << "no blend shape " << shape;
    return -1;
  }
  float Value(Preset p) { return builder_->proxy().GetValue(p); }
  engine::Transform* Find(engine::Transform& t, const std::string& name) {
    if (t.gameObject().name() == name) return &t;
    for (engine::Transform* c : t.children())
      if (engine::Transform* found = Find(*c, name)) return found;
    return nullptr;
  }
  // The main camera a metre to the avatar's right and 0.4 m up.
  void CameraAside() {
    engine::Camera* camera = engine::Camera::Main(player.scene());
    ASSERT_TRUE(camera);
    const glm::vec3 side = avatar().transform().TransformDirection({1, 0, 0});
    camera->transform().setPosition(camera->transform().position() + side + glm::vec3(0, 0.4f, 0));
  }
  // The live eye values reach the face only while tracking is live.
  void TrackEyes(const char* values) {
    Call("SetTrackerActive", "true");
    Call("SetTrackerTarget", "ang:0,0,0");
    Call("SetEyeSync", values);
  }

  VrmPlimoBuilder* builder_ = nullptr;
};

TEST_F(VrmFaceTest, EmotionsVowelsAndBlinksDriveThePresetsBlendShapes) {
  for (const char* s : {"Eye.Happy", "Eye.Sad", "Eye.Left", "Mouth.a", "Mouth.o"}) EXPECT_EQ(Weight(s), 0.0f) << s;
  Call("SetEmotion", "happy");
  Frames(2);
  EXPECT_EQ(Value(Preset::Joy), 1.0f);
  EXPECT_EQ(Value(Preset::Fun), 0.0f);
  EXPECT_FLOAT_EQ(Weight("Eye.Happy"), 100.0f) << "joy and fun bind it";
  Call("SetMouthFigure", "a,0.6");
  Frames(2);
  EXPECT_FLOAT_EQ(Weight("Mouth.a"), 60.0f);
  Call("SetMouthFigure", "o,1");
  Frames(2);
  EXPECT_EQ(Weight("Mouth.a"), 0.0f);
  EXPECT_FLOAT_EQ(Weight("Mouth.o"), 100.0f);
  Call("SetMouthFigure", "x,1");
  Frames(2);
  EXPECT_EQ(Weight("Mouth.o"), 0.0f) << "x closes the mouth";
  // Happy holds the eyes open; sad lets them close ("blink" takes the left value for both eyes).
  TrackEyes("1,0.3");
  Frames(2);
  EXPECT_EQ(Weight("Eye.Left"), 0.0f);
  Call("SetEmotion", "sad");
  TrackEyes("1,0.3");
  Frames(2);
  EXPECT_FLOAT_EQ(Weight("Eye.Sad"), 100.0f);
  EXPECT_EQ(Weight("Eye.Happy"), 0.0f);
  EXPECT_FLOAT_EQ(Weight("Eye.Left"), 100.0f);
  EXPECT_FLOAT_EQ(Weight("Eye.Right"), 100.0f);
  // Without tracking, the automatic blinker closes and opens them.
  Call("SetTrackerActive", "false");
  Call("SetEmotion", "normal");
  avatar().autoBlink()->setEnabled(true);
  float closed = 0;
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    closed = std::max(closed, Weight("Eye.Left"));
  }
  EXPECT_FLOAT_EQ(closed, 100.0f);
  EXPECT_EQ(Weight("Eye.Left"), 0.0f);
}

TEST_F(VrmFaceTest, SettingsChooseThePresetsAndGateTheMouth) {
  Avatar::Status status = avatar().status;
  status.vrm.useJoyAsHappy = false;
  status.vrm.useTextureOffsetForLipSync = true;
  status.vrm.closeMouthWhenSad = true;
  status.vrm.canWink = true;
  status.vrm.rootScale = 1.25f;
  avatar().SetStatus(status);
  // The root scale lands on the hips' parent.
  engine::Transform* hips = Find(avatar().transform(), "hips");
  ASSERT_TRUE(hips && hips->parent() && hips->parent() != &avatar().transform());
  EXPECT_EQ(hips->parent()->localScale(), glm::vec3(1.25f));
  Call("SetEmotion", "happy");
  EXPECT_EQ(Value(Preset::Fun), 1.0f);
  EXPECT_EQ(Value(Preset::Joy), 0.0f);
  // A motion's command uses Joy for happy while useJoyAtExtra holds.
  AnimationCommand command;
  command.valid = true;
  command.eyeEmotion = EmotionType::Happy;
  command.mouthKey = "x";
  face().SetExtra(command);
  EXPECT_EQ(Value(Preset::Joy), 1.0f);
  EXPECT_EQ(Value(Preset::Fun), 0.0f);
  // On/off lip sync: above 0.5 opens fully.
  for (auto [value, open] : {std::pair{0.6f, 1.0f}, {0.5f, 0.0f}}) {
    face().SetMouthWeight("a", value);
    EXPECT_EQ(Value(Preset::A), open) << value;
  }
  face().SetEmotion(EmotionType::Sad, EmotionSubType::All);
  face().SetMouthWeight("a", 1);
  EXPECT_EQ(Value(Preset::A), 0.0f) << "sad closes the mouth";
  // Winking: each eye its own preset.
  face().SetBlink(1, 0.25f);
  EXPECT_EQ(Value(Preset::BlinkL), 1.0f);
  EXPECT_EQ(Value(Preset::BlinkR), 0.25f);
  EXPECT_EQ(Value(Preset::Blink), 0.0f);
}

TEST_F(VrmFaceTest, BadValuesAndFacialEventsAreHandledAsOnAPartsAvatar) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  face().SetMouthWeight("a", 0.4f);
  face().SetBlink(0.5f, 0.5f);
  struct Case {
    const char* what;
    std::function<void(IFacialExpression&)> call;
    float a, blink;
  } cases[] = {
      {"non-finite mouth ignored", [&](auto& f) { f.SetMouthWeight("a", nan); }, 0.4f, 0.5f},
      {"infinite mouth ignored", [&](auto& f) { f.SetMouthWeight("a", inf); }, 0.4f, 0.5f},
      {"non-finite blink ignored", [&](auto& f) { f.SetBlink(nan, nan); }, 0.4f, 0.5f},
      {"mouth sub type leaves the face", [&](auto& f) { f.SetEmotion(EmotionType::Happy, EmotionSubType::Mouth); },
       0.4f, 0.5f},
      {"unknown emotion is neutral", [&](auto& f) { f.SetEmotion(EmotionType(7), EmotionSubType::All); }, 0.4f, 0.5f},
      {"over-range clamped",
       [&](auto& f) {
         f.SetMouthWeight("a", 3);
         f.SetBlink(-2, 9);
       },
       1.0f, 0.0f},
      {"unknown key closes", [&](auto& f) { f.SetMouthWeight("Mouth.a", 1); }, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    c.call(face());
    EXPECT_EQ(Value(Preset::A), c.a) << c.what;
    EXPECT_EQ(Value(Preset::Blink), c.blink) << c.what;
    EXPECT_EQ(Value(Preset::Joy) + Value(Preset::Fun) + Value(Preset::Sorrow), 0.0f) << c.what;
  }
  // A facial event that stops blinking and lip sync drops the host's values until its end, which
  // opens the eyes and closes the mouth.
  face().SetFacialEvent({FacialEventType::Start, true, true, FacialForceGaze::None});
  face().SetMouthWeight("o", 1);
  face().SetBlink(1, 1);
  EXPECT_EQ(Value(Preset::O), 0.0f);
  EXPECT_EQ(Value(Preset::Blink), 0.0f);
  face().SetFacialEvent({FacialEventType::None, false, false, FacialForceGaze::None});
  EXPECT_TRUE(builder_->mouthLock()) << "None events are ignored";
  face().SetMouthWeight("i", 1);
  face().SetFacialEvent({FacialEventType::End, false, false, FacialForceGaze::None});
  EXPECT_FALSE(builder_->eyeLock());
  EXPECT_EQ(Value(Preset::I), 0.0f);
  face().SetMouthWeight("u", 1);
  EXPECT_EQ(Value(Preset::U), 1.0f) << "host values reach the mouth again";
}

TEST_F(VrmFaceTest, GazeMovesThePupilsAsThePartsAvatarDoes) {
  const VrmLookAt* lookAt = builder_->lookAt();
  ASSERT_TRUE(lookAt) << "the exported file carries a look-at";
  ASSERT_EQ(lookAt->type(), engine::VrmFirstPerson::LookAtType::BlendShape);
  engine::SkinnedMeshRenderer* eyes = nullptr;
  for (auto* r : avatar().gameObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
    if (r->gameObject().name() == "mesh_BlendShapeEye") eyes = r;
  ASSERT_TRUE(eyes && !eyes->sharedMaterials.empty());
  auto offset = [&] { return eyes->sharedMaterials[0]->GetTextureOffset("_MainTex"); };
  CameraAside();
  Frames(2);
  EXPECT_EQ(offset(), glm::vec2(0)) << "gaze off";
  Call("SetGaze", "true");
  Frames(2);
  EXPECT_GT(lookAt->yaw(), 10.0f) << "the camera is to the avatar's right";
  EXPECT_GT(lookAt->pitch(), 2.0f) << "and above its eyes";
  // The parts avatar's pupils move by its gazer's 0.004 per degree, right and down positive.
  EXPECT_NEAR(offset().x, lookAt->yaw() * 0.004f, 1e-4f);
  EXPECT_NEAR(offset().y, -lookAt->pitch() * 0.004f, 1e-4f);
  // A facial event that centres the gaze overrides the switch; its end gives it back.
  face().SetFacialEvent({FacialEventType::Start, false, false, FacialForceGaze::Default});
  Frames(2);
  EXPECT_EQ(offset(), glm::vec2(0));
  face().SetFacialEvent({FacialEventType::End, false, false, FacialForceGaze::None});
  Frames(2);
  EXPECT_GT(offset().x, 0.01f);
  // A camera that goes away leaves the eyes looking ahead.
  player.scene().Destroy(engine::Camera::Main(player.scene())->gameObject());
  Frames(2);
  EXPECT_FALSE(lookAt->hasTarget());
  EXPECT_EQ(offset(), glm::vec2(0));
}

TEST_F(VrmFaceTest, ABoneLookAtTurnsTheEyeBonesWithinItsCurves) {
  // The exported file with its look-at switched to turning the eye bones, with a range per curve.
  const fs::path file = fs::absolute(temp_.path()) / "avatar.vrm";
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto doc = engine::GlbReader::Read(bytes);
  ASSERT_TRUE(doc) << doc.error();
  auto& firstPerson = doc->extensions["VRM"]["firstPerson"];
  firstPerson["lookAtTypeName"] = "Bone";
  firstPerson["lookAtHorizontalInner"]["yRange"] = 10;
  firstPerson["lookAtHorizontalOuter"]["yRange"] = 20;
  firstPerson["lookAtVerticalUp"]["yRange"] = 5;
  const fs::path bone = fs::absolute(temp_.path()) / "bone.vrm";
  auto written = engine::AtomicFile::Write(bone, engine::GlbWriter::Write(*doc));
  ASSERT_TRUE(written) << written.error();
  const size_t from = lines().size();
  Call("LoadVrmRuntime", "file://" + bone.string());
  ASSERT_EQ(WaitFor("LoadVrmRuntime", from, 300).rfind("Complete;", 0), 0u);
  builder_ = avatar().gameObject().GetComponent<VrmPlimoBuilder>();
  const VrmLookAt* lookAt = builder_->lookAt();
  ASSERT_TRUE(lookAt);
  ASSERT_EQ(lookAt->type(), engine::VrmFirstPerson::LookAtType::Bone);
  engine::Transform* head = Find(avatar().transform(), "head");
  engine::Transform* left = Find(avatar().transform(), "leftEye");
  engine::Transform* right = Find(avatar().transform(), "rightEye");
  ASSERT_TRUE(head && left && right);
  // Forward of an eye in the head's frame, as (yaw, pitch) in degrees.
  auto turn = [&](const engine::Transform& eye) {
    const glm::vec3 f = glm::inverse(head->rotation()) * eye.forward();
    return glm::vec2(glm::degrees(std::atan2(f.x, f.z)), glm::degrees(std::asin(std::clamp(f.y, -1.0f, 1.0f))));
  };
  const glm::vec2 rest = turn(*left);
  CameraAside();
  Frames(2);
  EXPECT_LT(glm::length(turn(*left) - rest), 1e-3f) << "gaze off";
  Call("SetGaze", "true");
  Frames(2);
  // Linear curves over 90 degrees: looking right turns the left eye inwards and the right eye
  // outwards, both up.
  const glm::vec2 l = turn(*left) - rest, r = turn(*right) - rest;
  EXPECT_NEAR(l.x, lookAt->yaw() * 10 / 90, 0.02f) << "inner";
  EXPECT_NEAR(r.x, lookAt->yaw() * 20 / 90, 0.02f) << "outer";
  EXPECT_NEAR(l.y, lookAt->pitch() * 5 / 90, 0.02f) << "up";
  EXPECT_NEAR(r.y, l.y, 0.02f);
  Call("SetGaze", "false");
  Frames(2);
  EXPECT_LT(glm::length(turn(*left) - rest), 1e-3f);
}

}  // namespace
}  // namespace avs
