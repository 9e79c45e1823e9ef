/*
 * Checks where an avatar's face, neck, body and hands are taken to be, how the root moves to hold
 * a chosen point in place, and when effects are dropped by their cool-down. The tests build a
 * small skeleton with known offsets, resolve its bones through a humanoid map and hand them to the
 * components' Build before anything else. Expected positions are sums of those offsets, so a
 * change to the skeleton changes the numbers in the tests.
 */
#include <gtest/gtest.h>

#include "engine/anim/HumanoidBoneMap.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/math/Euler.h"
#include "engine/time/Player.h"
#include "motion/AvatarEffectController.h"
#include "motion/AvatarFacePoint.h"
#include "motion/AvatarTransform.h"
#include "motion/FacePointTransform.h"

using namespace avs;
using engine::GameObject;
using engine::Transform;

namespace {

// root / hips / spine / neck / head, hands on the spine.
struct Body {
  // Declaration order matters: each bone's initializer uses the parent declared before it. World
  // heights are hips 1.0, spine 1.1, hands 1.3, neck 1.4 and head 1.5.
  engine::Player player;
  engine::Scene& scene = player.scene();
  GameObject& root = scene.CreateGameObject("Avatar");
  Transform& hips = Bone("hips", root.transform(), {0, 1, 0});
  Transform& spine = Bone("spine", hips, {0, 0.1f, 0});
  Transform& neck = Bone("neck", spine, {0, 0.3f, 0});
  Transform& head = Bone("head", neck, {0, 0.1f, 0});
  Transform& leftHand = Bone("leftHand", spine, {-0.5f, 0.2f, 0});
  Transform& rightHand = Bone("rightHand", spine, {0.5f, 0.2f, 0});
  engine::HumanoidBoneMap map;

  // The flags leave out only the map entry. The transform still exists, so the tests cover a rig
  // whose humanoid mapping lacks the bone.
  Body(bool withNeck = true, bool withHead = true) {
    map.bones = {{"hips", "hips"}, {"spine", "hips/spine"}, {"leftHand", "hips/spine/leftHand"}, {"rightHand", "hips/spine/rightHand"}};
    if (withNeck) map.bones.push_back({"neck", "hips/spine/neck"});
    if (withHead) map.bones.push_back({"head", "hips/spine/neck/head"});
  }
  Transform& Bone(const char* name, Transform& parent, glm::vec3 at) {
    Transform& t = scene.CreateGameObject(name, &parent).transform();
    t.setLocalPosition(at);
    return t;
  }
  engine::HumanoidBoneMap::Bones bones() { return map.Resolve(root.transform()); }
};

void ExpectAt(const Transform* t, glm::vec3 p) {
  // A null pointer ends this helper before the dereference below, but the calling test goes on.
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(glm::length(t->position() - p), 0, 1e-4) << t->position().x << "," << t->position().y << "," << t->position().z;
}

}  // namespace

TEST(AvatarFacePoint, FixedPointsRecordThePoseAtPlacementAndCarryFacePointTransforms) {
  Body body;
  auto& fp = body.root.AddComponent<AvatarFacePoint>();
  fp.Build(body.bones());
  ASSERT_TRUE(fp.target);
  EXPECT_EQ(fp.target->parent(), &body.head);
  fp.SetStatus({0.5f, {0, 0.05f, 0.1f}});
  EXPECT_FLOAT_EQ(fp.focus().face, 0.1f);  // the head scale stays the face point's own
  auto& marker = body.scene.CreateGameObject("marker", &body.root.transform()).AddComponent<FacePointTransform>();

  fp.UpdateBasePoint();
  // The face is the head at 1.5 plus the status offset of 0.05 up and 0.1 forward. The neck is its
  // bone at 1.4 and the body is the spine at 1.1.
  ExpectAt(fp.fixedPoint.face.get(), {0, 1.55f, 0.1f});
  ExpectAt(fp.fixedPoint.neck.get(), {0, 1.4f, 0});
  ExpectAt(fp.fixedPoint.body.get(), {0, 1.1f, 0});
  ExpectAt(&marker.transform(), {0, 1.55f, 0.1f});
  // The offset is vertical only: 1.55 - 1.4 = 0.15. The straight distance, with the 0.1 forward,
  // would be about 0.18.
  EXPECT_NEAR(fp.fixedPoint.neckToFaceOffset(), 0.15f, 1e-5);
  // The animation moves the head; the fixed points wait for the next placement.
  body.neck.setLocalPosition({0, 0.5f, 0});
  ExpectAt(fp.fixedPoint.face.get(), {0, 1.55f, 0.1f});
  fp.UpdateBasePoint();
  ExpectAt(fp.fixedPoint.face.get(), {0, 1.75f, 0.1f});
}

TEST(AvatarFacePoint, RigsWithoutNeckOrHeadUseWhatTheyHave) {
  Body noNeck(false, true);
  auto& a = noNeck.root.AddComponent<AvatarFacePoint>();
  a.Build(noNeck.bones());
  EXPECT_EQ(a.neck(), &noNeck.head);

  Body noHead(true, false);
  engine::Debug::Capture log;
  auto& b = noHead.root.AddComponent<AvatarFacePoint>();
  b.Build(noHead.bones());
  // Without a head bone there is no target, yet setting the status and updating must still work.
  b.SetStatus({});
  b.UpdateBasePoint();
  EXPECT_FALSE(b.target);
  EXPECT_TRUE(log.Contains("no humanoid head bone"));
  auto& effects = noHead.root.AddComponent<AvatarEffectController>();
  effects.Build(noHead.bones());
  EXPECT_EQ(effects.Head(), nullptr);
}

TEST(AvatarTransform, PointModesKeepTheChosenPointWhereItIsPut) {
  Body body;
  auto& fp = body.root.AddComponent<AvatarFacePoint>();
  fp.Build(body.bones());
  AvatarTransform placement;
  placement.Build({&body.root.transform(), fp.target, fp.body(), fp.leftHand(), fp.rightHand()});
  int published = 0;
  auto sub = placement.OnUpdateTransform().Subscribe([&](Transform* const&) { ++published; });

  placement.SetPositionAndRotation({0, 1.5f, 0}, engine::QuatFromEuler({0, 180, 0}));
  ExpectAt(&body.root.transform(), {0, 1.5f, 0});  // Default: the root itself
  placement.SetMode(AvatarTransform::Mode::Face);
  // Each pass shifts the face within the body, and Update has to move the root the opposite way to
  // bring the face back to the same point.
  for (float lift : {0.0f, 0.2f, -0.3f}) {
    body.neck.setLocalPosition({0.1f, 0.3f + lift, 0});  // the animation moves the face
    placement.Update();
    ExpectAt(fp.target.get(), {0, 1.5f, 0});
  }
  placement.SetMode(AvatarTransform::Mode::LeftHand);
  ExpectAt(&body.leftHand, {0, 1.5f, 0});
  // Scaling about the root would carry the hand off its point, so SetScale has to place the root
  // again at once, without an Update.
  placement.SetScale(glm::vec3(2));
  ExpectAt(&body.leftHand, {0, 1.5f, 0});
  EXPECT_FLOAT_EQ(body.root.transform().localScale().x, 2);
  // One placement, two mode changes, three updates and one scaling make 7 calls that publish at
  // least once each.
  EXPECT_GE(published, 7);
}

TEST(AvatarEffectController, CoolDownPerTriggerFromTheLastAcceptedEffect) {
  Body body;
  auto& effects = body.root.AddComponent<AvatarEffectController>();
  effects.Build(body.bones());
  ASSERT_NE(effects.Head(), nullptr);
  EXPECT_EQ(effects.Head()->gameObject().name(), "Effect_Head");
  EXPECT_EQ(effects.Head()->parent(), &body.head);
  struct Case {
    double at;
    const char* trigger;
    float skipOut;
    bool dropped;
  };
  // A dropped effect does not restart the wait: at 13.5 the trigger passes, 3.5 s after the
  // accepted one at 10, though only 1.5 s after the dropped one at 12. "Excite_Start" at 12 passes
  // because each trigger has its own wait.
  const Case cases[] = {{10, "Surprise_Start", 3, false}, {12, "Surprise_Start", 3, true}, {12, "Excite_Start", 3, false},
                        {13.5, "Surprise_Start", 3, false}, {15, "Surprise_Start", 3, true}, {15, "", 0, true},
                        {16.6, "Surprise_Start", 3, false}};
  double now = 0;
  for (const Case& c : cases) {
    // Time moves in steps of 0.5, so the case at 16.6 really runs at 17.0, which is 3.5 s after
    // 13.5.
    while (now < c.at - 1e-9) {
      body.player.Step(0.5f);
      now += 0.5;
    }
    EXPECT_EQ(effects.SkipOut(c.trigger, c.skipOut), c.dropped) << c.at << " " << c.trigger;
  }
}
