// The virtual camera's group framing: the targets' extent on the picture fits the group fraction of
// the binding axis (width for a wide group, height for a tall one, per the picture's aspect), at
// the composition's place; no target leaves the camera where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Settings.h"
#include "engine/render/Camera.h"
#include "engine/time/Player.h"
#include "engine/vcam/VirtualCamera.h"

namespace engine {
namespace {

struct Sphere {
  glm::vec3 centre;
  float radius;
};

// The picture (viewport 0..1) that the spheres cover seen from the output camera.
struct Extent {
  float left = 1, right = 0, bottom = 1, top = 0;
};

class VirtualCameraTest : public ::testing::Test {
 protected:
  VirtualCameraTest() : saved_(Settings::Current()) {
    camera = &player.scene().CreateGameObject("Main").AddComponent<Camera>();
    vcam = &player.scene().CreateGameObject("Rig").AddComponent<VirtualCamera>();
    vcam->output = camera;
    vcam->fieldOfView = 30;
    vcam->groupFraction = 0.8f;
  }
  ~VirtualCameraTest() override { Settings::Current() = saved_; }

  void Aspect(int width, int height) {
    Settings::Current().screenWidth = width;
    Settings::Current().screenHeight = height;
  }
  void Frame(const std::vector<Sphere>& spheres) {
    vcam->targets.clear();
    for (const Sphere& s : spheres) {
      GameObject& go = player.scene().CreateGameObject("target");
      go.transform().setPosition(s.centre);
      vcam->targets.push_back({&go.transform(), 1, s.radius});
    }
    vcam->Snap();
  }
  Extent Seen(const std::vector<Sphere>& spheres) const {
    Extent e;
    const Transform& t = camera->transform();
    for (const Sphere& s : spheres)
      for (const glm::vec3 d : {t.right(), -t.right(), t.up(), -t.up()}) {
        const glm::vec3 v = camera->WorldToViewportPoint(s.centre + d * s.radius);
        e.left = std::min(e.left, v.x);
        e.right = std::max(e.right, v.x);
        e.bottom = std::min(e.bottom, v.y);
        e.top = std::max(e.top, v.y);
      }
    return e;
  }

  Player player;
  Camera* camera = nullptr;
  VirtualCamera* vcam = nullptr;

 private:
  Settings saved_;
};

TEST_F(VirtualCameraTest, TheBindingAxisOfThePictureTakesTheGroupFraction) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<Sphere> group;
    bool wide;  // the width binds
  };
  const Case cases[] = {
      {"one target, landscape", 1536, 1024, {{{0, 1, 0}, 0.3f}}, false},
      {"one target, portrait", 512, 1024, {{{0, 1, 0}, 0.3f}}, true},
      {"a row of three, landscape",
       1536,
       1024,
       {{{-0.8f, 1.3f, 0}, 0.3f}, {{0, 1.3f, 0}, 0.3f}, {{0.8f, 1.3f, 0}, 0.3f}},
       true},
      {"a column, landscape", 1536, 1024, {{{0, 0.5f, 0}, 0.3f}, {{0, 1.5f, 0}, 0.3f}}, false},
      {"a row off to one side, in depth", 1024, 1024, {{{2, 1, 0}, 0.2f}, {{3, 1, 1}, 0.2f}, {{4, 1, 2}, 0.2f}}, true},
  };
  for (const Case& c : cases) {
    Aspect(c.width, c.height);
    Frame(c.group);
    const Extent e = Seen(c.group);
    const float width = e.right - e.left, height = e.top - e.bottom;
    EXPECT_NEAR(c.wide ? width : height, 0.8f, 0.02f) << c.what;
    EXPECT_LE(c.wide ? height : width, 0.81f) << c.what;
    // Centred across and (with the default composition) up and down.
    EXPECT_NEAR(e.left + e.right, 1.0f, 0.02f) << c.what;
    if (!c.wide) {
      EXPECT_NEAR(e.bottom + e.top, 1.0f, 0.02f) << c.what;
    }
    EXPECT_GT(camera->WorldToViewportPoint(c.group[0].centre).z, 0) << c.what << ": in front of the camera";
  }
}

TEST_F(VirtualCameraTest, TheCompositionPlacesTheGroupAndNoTargetLeavesTheCameraAlone) {
  Aspect(1536, 1024);
  vcam->screenY = 0.6f;
  vcam->groupFraction = 0.5f;
  const std::vector<Sphere> one = {{{0, 1, 0}, 0.3f}};
  Frame(one);
  const Extent e = Seen(one);
  EXPECT_NEAR((e.bottom + e.top) / 2, 0.6f, 0.01f);
  EXPECT_NEAR(e.top - e.bottom, 0.5f, 0.02f);

  const glm::vec3 kept = vcam->transform().position();
  vcam->targets.clear();
  vcam->fieldOfView = 40;
  vcam->Snap();
  EXPECT_EQ(vcam->transform().position(), kept);
  EXPECT_EQ(camera->fieldOfView, 40) << "the output is still driven";
  // A target that is gone counts as none.
  GameObject* gone = &player.scene().CreateGameObject("gone");
  vcam->targets.push_back({&gone->transform(), 1, 0.3f});
  player.scene().DestroyImmediate(*gone);
  vcam->Snap();
  EXPECT_EQ(vcam->transform().position(), kept);
}

}  // namespace
}  // namespace engine
