// The sample avatar's face and tracking from the generated catalogue over loopback HTTP: host
// commands in, bone poses, blend-shape weights and rendered pictures out, time driven by frames.
#include <cctype>
#include <cmath>
#include <cstring>

#include "avatar/Avatar.h"
#include "engine/core/Scene.h"
#include "engine/math/Euler.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Png.h"
#include "engine/render/RenderToPng.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "tests/support/CatalogueFixture.h"

using namespace avs;

namespace {

class AvatarFaceTest : public avs::testing::SampleAvatarFixture {
 protected:
  Avatar& avatar() { return *manager.avatar()->current(); }
  FaceTracker& tracker() { return *avatar().ik()->tracker(); }
  engine::Transform& Bone(const char* name) { return *avatar().transform().Find(std::string("root/hips") + name); }
  void Frames(int n, const char* track = nullptr) {
    for (int i = 0; i < n; ++i) {
      if (track) Call("SetTrackerTarget", track);
      player.Step(1.0f / 60.0f);
    }
  }
  // Yaw, pitch and roll of a bone relative to the avatar.
  glm::vec3 Angles(const engine::Transform& t) {
    glm::vec3 e = engine::EulerFromQuat(glm::inverse(avatar().transform().rotation()) * t.rotation());
    for (int i = 0; i < 3; ++i) e[i] = engine::WrapAngle180(e[i]);
    return e;
  }
  // The weight of a named blend shape on the first renderer that has it.
  float Weight(const char* shape) {
    for (auto* r : player.scene().FindObjectsOfType<engine::SkinnedMeshRenderer>())
      if (r->sharedMesh)
        if (int i = r->sharedMesh->GetBlendShapeIndex(shape); i >= 0) return r->GetBlendShapeWeight(i);
    ADD_FAILURE() << "no blend shape " << shape;
    return -1;
  }
  // The blinker off and the eyes open, so that pictures change only where the test acts.
  void HoldEyesOpen() {
    avatar().autoBlink()->setEnabled(false);
    avatar().animator()->setEnabled(false);  // the idle's breathing would move the whole body
    Call("SetTrackerActive", "true");
    Call("SetTrackerTarget", "ang:0,0,0");
    Call("SetEyeSync", "0");
    Call("SetTrackerActive", "false");
    Frames(60);
  }
  engine::Image Render(const std::string& name) {
    const std::string path = (root / name).string();
    auto drawn = engine::RenderToPng(player.scene(), path, 256, 256);
    EXPECT_TRUE(drawn) << drawn.error();
    auto read = engine::ReadPng(path);
    EXPECT_TRUE(read) << read.error();
    engine::Image image = read ? std::move(*read) : engine::Image{};
    return image;
  }
  // Rows [first, last] in which the pictures differ; (-1, -1) when they do not.
  static std::pair<int, int> ChangedRows(const engine::Image& a, const engine::Image& b) {
    int first = -1, last = -1;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        if (std::memcmp(a.At(x, y), b.At(x, y), 3) != 0) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return {first, last};
  }
};

TEST_F(AvatarFaceTest, ATrackedTurnBendsHeadAndSpineAndShowsAboveTheLegsOnly) {
  HoldEyesOpen();
  const engine::Image neutral = Render("neutral.png");
  const glm::vec3 foot = Bone("/leftUpperLeg/leftLowerLeg/leftFoot").position();
  Call("SetTrackerActive", "true");
  Frames(180, "pos:0,0,0;ang:0,15,0");
  const float c = tracker().weight.current;
  const float implied = std::min(1.0f, tracker().status().spineToSolver * c) * c;
  const engine::Transform& head = *avatar().ik()->tracker()->solver()->head();
  EXPECT_NEAR(Angles(head).y, 15 * implied, 2.0f);
  EXPECT_GT(Angles(head).y, 10.0f);
  const float spine = Angles(Bone("/spine/spine_1/spine_2")).y;
  EXPECT_GT(spine, 0.5f) << "the spine takes part of the turn";
  EXPECT_LT(spine, Angles(head).y);
  EXPECT_LT(glm::length(Bone("/leftUpperLeg/leftLowerLeg/leftFoot").position() - foot), 1e-5f);
  const engine::Image turned = Render("turned.png");
  const auto [first, last] = ChangedRows(neutral, turned);
  ASSERT_GE(first, 0) << "the picture changed";
  // Picture rows of the knee and the chin: the changes start at the head and end above the knees.
  const engine::Camera* camera = engine::Camera::Main(player.scene());
  auto row = [&](const engine::Transform& t) { return (1 - camera->WorldToViewportPoint(t.position()).y) * 256; };
  EXPECT_LT(first, row(head)) << "the head moves";
  EXPECT_LT(last, row(Bone("/leftUpperLeg/leftLowerLeg"))) << "changes from row " << first << " to " << last;

  // Pitch and roll likewise; a turn past the clamp box stops at its edge.
  struct Case {
    const char* track;
    int axis;
    float angle;
  } cases[] = {{"ang:12,0,0", 0, 12}, {"ang:0,0,-14", 2, -14}, {"ang:0,45,0", 1, 20}, {"ang:0,45,0;mirror:true", 1, -20}};
  for (const Case& k : cases) {
    Frames(240, k.track);
    const float w = std::min(1.0f, 1.25f * tracker().weight.current) * tracker().weight.current;
    EXPECT_NEAR(Angles(head)[k.axis], k.angle * w, 2.0f) << k.track;
  }
  // The values stop: the head eases back to its own pose.
  Frames(8 * 60);
  EXPECT_LT(glm::length(Angles(head)), 0.5f);
}

TEST_F(AvatarFaceTest, TrackTextsFromTheHostSetTheTargetAndBadOnesLeaveItWithOneLogLine) {
  Call("SetTrackerActive", "true");
  Call("SetTrackerTarget", "trans:1,0,0,0,0,1,0,0,0,0,1,0,0.05,0.02,0,1");
  EXPECT_NEAR(tracker().recent.pos.x, 0.05f, 1e-6f);
  EXPECT_NEAR(tracker().recent.pos.y, 0.02f, 1e-6f);
  Call("SetTrackerTarget", "pos:0.01,0,0;ang:0,45,0;mirror:true");
  EXPECT_NEAR(tracker().recent.pos.x, -0.01f, 1e-6f);
  EXPECT_EQ(tracker().recent.ang, glm::vec3(0, -20, 0));
  for (const char* bad : {"ang:NaN,0,0", "ang:inf,0,0", "pos:1e999,0,0", "pos:1,2", "ang0,0,0", "trans:1,2,3"}) {
    log.Clear();
    Call("SetTrackerTarget", bad);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u) << bad;
    EXPECT_EQ(tracker().recent.ang, glm::vec3(0, -20, 0)) << bad;
  }
  Call("SetTrackerTarget", "ang:1e30,0,0");  // wrapped at once, then clamped
  EXPECT_LE(std::abs(tracker().recent.ang.x), 30.0f);
  const size_t callbacks = lines().size();
  Frames(60, "ang:0,0,0");
  const glm::vec3 p = tracker().head.origin->localPosition();
  EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
  EXPECT_EQ(lines().size(), callbacks) << "tracking sends no callbacks";
}

TEST_F(AvatarFaceTest, TheBlinkerBlinksHostEyeValuesCountOnlyWhileLiveAndHappyOpensTheEyes) {
  // Not tracking: the blinker closes and opens the eyes within its longest interval.
  float closed = 0;
  for (int i = 0; i < 300; ++i) {
    Frames(1);
    closed = std::max(closed, Weight("Eye.Left"));
  }
  EXPECT_GT(closed, 30.0f);
  Frames(60);
  // Host eye values are dropped while tracking is not live...
  // (Over a second, so that a blink of the blinker's own, which a load's frame count may put here,
  // does not pass for a held value.)
  Call("SetEyeSync", "1");
  Frames(30);
  float least = 100;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    least = std::min(least, Weight("Eye.Right"));
  }
  EXPECT_LT(least, 50.0f) << "the host's closed eye is not held";
  // ... and applied while it is (the blinker's values then are ignored).
  Call("SetTrackerActive", "true");
  Call("SetTrackerTarget", "ang:0,0,0");
  Call("SetEyeSync", "1,0.3");
  Frames(60);
  EXPECT_GT(Weight("Eye.Left"), 95.0f);
  EXPECT_NEAR(Weight("Eye.Right"), 30.0f, 3.0f);
  // Happy forces both blink values to 0 and shows its own shape.
  Call("SetEmotion", "happy");
  Call("SetEyeSync", "1");
  Frames(90);
  EXPECT_LT(Weight("Eye.Left"), 2.0f);
  EXPECT_GT(Weight("Eye.Happy"), 95.0f);
}

TEST_F(AvatarFaceTest, EachVowelSetsItsMouthShapeAndCloseClosesIt) {
  HoldEyesOpen();
  const engine::Image closed = Render("closed.png");
  const char* vowels[] = {"A", "I", "U", "E", "O"};
  for (const char* v : vowels) {
    Call(std::string("SetMouthWeight_") + v, "1");
    Frames(45);
    const std::string shape = std::string("Mouth.") + char(std::tolower(v[0]));
    EXPECT_GT(Weight(shape.c_str()), 95.0f) << v;
    for (const char* other : vowels)
      if (other != v) EXPECT_LT(Weight((std::string("Mouth.") + char(std::tolower(other[0]))).c_str()), 5.0f) << v << other;
    const auto [first, last] = ChangedRows(closed, Render(std::string("mouth-") + v + ".png"));
    EXPECT_GE(first, 0) << v;
    EXPECT_LT(last - first, 40) << v << ": the mouth region only";
  }
  Call("SetMouthClose");
  Frames(60);
  for (const char* s : {"Mouth.a", "Mouth.i", "Mouth.u", "Mouth.e", "Mouth.o"}) EXPECT_LT(Weight(s), 1.0f) << s;
  // Happy with an open "a": the vowel at 60, the emotion shape at 40.
  Call("SetEmotion", "happy,mouth");
  Call("SetMouthFigure", "a,0.6");
  Frames(120);
  EXPECT_NEAR(Weight("Mouth.a"), 60.0f, 1.0f);
  EXPECT_NEAR(Weight("Mouth.Happy"), 40.0f, 1.0f);
  Call("SetMouthFigure", "x,0");
  Frames(120);
  EXPECT_LT(Weight("Mouth.a"), 1.0f);
  EXPECT_GT(Weight("Mouth.Happy"), 99.0f);
}

TEST_F(AvatarFaceTest, GazeTurnsThePupilsToTheCameraAndFacialEventsHoldBlinkAndLipSync) {
  HoldEyesOpen();
  engine::Camera* camera = engine::Camera::Main(player.scene());
  camera->transform().setPosition(camera->transform().position() + glm::vec3(0.8f, 0.3f, 0));
  AvatarEyes& eyes = *avatar().shapeShifter->eyes;
  auto offset = [&] { return eyes.gazer.eyeBalls[0]->sharedMaterials[0]->GetTextureOffset("_MainTex"); };
  Frames(60);
  EXPECT_EQ(offset(), glm::vec2(0, 0)) << "gaze off: centred";
  Call("SetGaze", "true");
  Frames(90);
  EXPECT_GT(glm::length(offset()), 0.01f);
  // A facial event that centres the gaze overrides the host's switch until it ends.
  IFacialExpression& face = *avatar().face();
  face.SetFacialEvent({FacialEventType::Start, true, true, FacialForceGaze::Default});
  Frames(90);
  EXPECT_LT(glm::length(offset()), 1e-3f);
  // While it holds, host eye and mouth values change nothing shown; the motion's own command does.
  Call("SetTrackerActive", "true");
  Call("SetTrackerTarget", "ang:0,0,0");
  Call("SetEyeSync", "1");
  Call("SetMouthWeight_O", "1");
  Frames(60);
  EXPECT_LT(Weight("Eye.Left"), 1.0f);
  EXPECT_LT(Weight("Mouth.o"), 1.0f);
  AnimationCommand command;
  command.valid = true;
  command.leftEyeOpen = 1;
  command.mouthKey = "i";
  command.mouthOpen = 1;
  face.SetExtra(command);
  Frames(60);
  EXPECT_GT(Weight("Eye.Left"), 99.0f);
  EXPECT_GT(Weight("Mouth.i"), 99.0f);
  // The end: the eyes open and the mouth closes until the next values.
  face.SetFacialEvent({FacialEventType::End, false, false, FacialForceGaze::None});
  Frames(90);
  EXPECT_LT(Weight("Eye.Left"), 1.0f);
  EXPECT_LT(Weight("Mouth.i"), 1.0f);
  EXPECT_LT(Weight("Mouth.o"), 1.0f);
  EXPECT_GT(glm::length(offset()), 0.01f) << "the host's gaze switch again";
}

}  // namespace
