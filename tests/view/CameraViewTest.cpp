// Camera views on the sample avatar (loaded over loopback HTTP from the generated catalogue): each
// view frames the face where it should, measured by CaptureScreenshot in the picture; the default
// view's dolly moves the camera in and out.
#include <map>

#include "avatar/Avatar.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/PictureWriter.h"
#include "engine/render/Png.h"
#include "engine/text/Text.h"
#include "motion/TriggerableGadget.h"
#include "tests/support/CatalogueFixture.h"
#include "view/AvatarViewCoordinator.h"

namespace avs {
namespace {

constexpr int kSize = 256;

struct Face {
  int x = 0, y = 0, size = 0;
};

class CameraViewTest : public testing::SampleAvatarFixture {
 protected:
  // The face as a 256 x 256 capture measures it.
  Face Measure() {
    const size_t from = lines().size();
    Call("CaptureScreenshot", "-1," + std::to_string(kSize) + "," + std::to_string(kSize) + "," + (root / "v.png").string());
    for (int i = 0; i < 10; ++i) {
      player.Step(1.0f / 60.0f);
      engine::PictureWriter::Shared().WaitIdle();
    }
    std::map<std::string, int> e;
    for (size_t l = from; l < lines().size(); ++l) {
      const auto fields = engine::text::Split(lines()[l], ';');
      if (fields.size() < 5 || fields[2] != "CaptureScreenshot") continue;
      for (const auto& entry : engine::text::Split(fields[4], ','))
        if (auto v = engine::text::ParseInt(entry.substr(entry.find(':') + 1))) e[entry.substr(0, entry.find(':'))] = *v;
    }
    EXPECT_FALSE(e.empty()) << "no capture answer";
    return {e["position.x"], e["position.y"], e["size"]};
  }
  static bool Inside(const Face& f) { return f.x > 0 && f.x < kSize && f.y > 0 && f.y < kSize; }
  // The width of the figure across the last measured picture's row through the face: the head.
  int HeadWidth(const Face& f) {
    auto read = engine::ReadPng((root / "v.png").string());
    EXPECT_TRUE(read) << read.error();
    engine::Image image = read ? std::move(*read) : engine::Image{};
    if (image.width != kSize || !Inside(f)) return 0;
    const int row = kSize - 1 - f.y;  // the picture's rows run from the top
    const uint8_t* bg = image.At(0, row);
    auto figure = [&](int x) {
      const uint8_t* p = image.At(x, row);
      return std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 24;
    };
    int left = f.x, right = f.x;
    while (left > 0 && figure(left - 1)) --left;
    while (right < kSize - 1 && figure(right + 1)) ++right;
    return right - left + 1;
  }
  AvatarViewCoordinator* view() { return AvatarSceneManager::ViewOf(manager.avatar()->current()); }
};

TEST_F(CameraViewTest, EachViewFramesTheFaceWhereItShould) {
  ASSERT_NE(manager.cameraCtrl(), nullptr);
  const Face full = Measure();  // the default view: the whole figure
  ASSERT_TRUE(Inside(full));
  EXPECT_GT(full.y, kSize / 2);  // the face in the upper half

  std::map<std::string, Face> faces;
  for (const char* name : {"Wipe", "ROUND", "Singaro", "pose"}) {
    Call("SetCameraView", name);
    faces[name] = Measure();
    EXPECT_TRUE(Inside(faces[name])) << name;
  }
  EXPECT_EQ(view()->current().view, CameraView::Pose);
  // Round is the close-up, Wipe the bust, Singaro the wide stage.
  EXPECT_GT(faces["ROUND"].size, faces["Wipe"].size);
  EXPECT_GT(faces["Wipe"].size, full.size);
  EXPECT_LT(faces["Singaro"].size, full.size);
  EXPECT_NEAR(faces["ROUND"].x, kSize / 2, kSize / 10);
  EXPECT_NE(faces["pose"].x, full.x);  // seen from the side

  // Unknown or empty names select the default view again.
  for (const char* name : {"", "sideways"}) {
    Call("SetCameraView", name);
    EXPECT_EQ(view()->current().view, CameraView::Default) << name;
  }
  const Face again = Measure();  // the idle motion sways the face a little
  EXPECT_NEAR(again.size, full.size, 2);
  EXPECT_NEAR(again.y, full.y, 3);
}

TEST_F(CameraViewTest, DollyMovesTheDefaultViewInAndOut) {
  const Face normal = Measure();
  Call("SetCameraDolly", "0.5");
  const Face near = Measure();
  Call("SetCameraDolly", "2.0");
  const Face far = Measure();
  EXPECT_GT(near.size, normal.size);
  EXPECT_LT(far.size, normal.size);
  EXPECT_TRUE(Inside(near) && Inside(far));
  // A text that is no number changes nothing; other views ignore the dolly.
  Call("SetCameraDolly", "abc");
  EXPECT_EQ(view()->current().dollyScale, 2.0f);
  Call("SetCameraView", "Round");
  const Face round = Measure();
  Call("SetCameraDolly", "1");
  EXPECT_NEAR(Measure().size, round.size, 2);
}

// The avatar model's per-body-scale presets: a tiny avatar is framed as a medium one is, in the
// default view and in the close-up; a body-scale name without a preset keeps the preset in force.
TEST_F(CameraViewTest, EachBodyScaleGetsTheFramingMadeForIt) {
  for (const char* viewName : {"Default", "Round"}) {
    Call("SetCameraView", viewName);
    Call("SetBoneScale", "f_Medium");
    const Face medium = Measure();
    const int mediumHead = HeadWidth(medium);
    const auto mediumPreset = view()->GetPreset();
    Call("SetBoneScale", "f_Tiny");
    const Face tiny = Measure();
    EXPECT_NE(view()->GetPreset(), mediumPreset) << viewName;
    EXPECT_NEAR(tiny.x, medium.x, 3) << viewName;
    EXPECT_NEAR(tiny.y, medium.y, 3) << viewName;
    EXPECT_NEAR(HeadWidth(tiny), mediumHead, 3) << viewName;
    EXPECT_GT(mediumHead, 4) << viewName;
  }
  const auto kept = view()->GetPreset();
  Call("SetBoneScale", "f_Unlisted");
  EXPECT_EQ(view()->GetPreset(), kept);
  EXPECT_TRUE(log.Contains("preset not found: \"f_Unlisted\""));
}

TEST_F(CameraViewTest, TheAvatarsGadgetsFollowEveryViewChange) {
  auto controller = std::make_shared<engine::AnimatorController>();
  using Param = engine::AnimatorController::ParameterType;
  controller->parameters = {{"View", Param::Int}};
  for (const char* name : {"Wipe", "Pose", "Round"}) controller->parameters.push_back({name, Param::Trigger});
  controller->layers.push_back({});
  controller->layers[0].states.push_back({});
  Avatar& avatar = *manager.avatar()->current();
  engine::GameObject& gadget = player.scene().CreateGameObject("view_gadget", &avatar.transform());
  auto& animator = gadget.AddComponent<engine::Animator>();
  animator.runtimeAnimatorController = controller;
  gadget.AddComponent<TriggerableGadget>();
  // The host's names in any letter case; the gadget takes the view's number and its name as trigger.
  const std::pair<const char*, int> views[] = {{"wipe", 1}, {"POSE", 4}, {"Round", 2}, {"Default", 0}};
  for (const auto& [name, number] : views) {
    Call("SetCameraView", name);
    player.Step(1.0f / 60.0f);
    EXPECT_EQ(animator.GetInteger("View"), number) << name;
  }
  for (const char* name : {"Wipe", "Pose", "Round"}) EXPECT_TRUE(animator.GetBool(name)) << name;
}

}  // namespace
}  // namespace avs
