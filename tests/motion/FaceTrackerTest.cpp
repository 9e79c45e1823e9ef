// The face tracker on a small upright skeleton in a live scene, its steps run in the avatar's order
// (tracking target in update, base point and solve after it), time driven by frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/text/Text.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/math/Euler.h"
#include "engine/text/Text.h"
#include "engine/time/Player.h"
#include "motion/IKController.h"

using namespace avs;

namespace {

// One frame at 60 Hz, so frame counts read as time: 120 frames are 2 s and 6 * 60 + 10 are about
// 6.17 s.
constexpr float kDt = 1.0f / 60.0f;

// A vertical bone chain from hips to head plus one leg, with an IKController built on the root.
// The player must stay declared before the root, because the root's initializer creates its object
// in the player's scene.
struct Rig {
  engine::Player player;
  engine::GameObject& root = player.scene().CreateGameObject("avatar");
  std::vector<engine::Transform*> chain;
  engine::Transform* leg = nullptr;
  std::shared_ptr<FaceTrackerStatus> status = std::make_shared<FaceTrackerStatus>();
  IKController* ik = nullptr;

  explicit Rig(uint32_t seed = 7) {
    // Seeding comes before Build, so draws from the scene's generator repeat for equal seeds. The
    // mimic test compares two such runs for exact equality.
    player.scene().random().Seed(seed);
    engine::Transform* parent = &root.transform();
    const std::pair<const char*, float> bones[] = {{"hips", 0.9f}, {"spine", 0.1f}, {"chest", 0.1f},
                                                   {"upperChest", 0.1f}, {"neck", 0.12f}, {"head", 0.08f}};
    for (auto [name, up] : bones) {
      engine::Transform& t = player.scene().CreateGameObject(name, parent).transform();
      // Each bone is placed relative to the one before it, so the offsets add up: hips 0.9, spine
      // 1.0, chest 1.1, upperChest 1.2, neck 1.32, head 1.4.
      t.setLocalPosition({0, up, 0});
      chain.push_back(&t);
      parent = &t;
    }
    // The leg hangs from the hips, outside the chain, so it shows whether a solve has moved the
    // hips.
    leg = &player.scene().CreateGameObject("leftUpperLeg", chain[0]).transform();
    leg->setLocalPosition({0.1f, -0.05f, 0});
    status->headAnchorAngles = {0, 0, 0};
    FaceTrackerStatus::Mimic none, sway;
    sway.mode = MimicMode::Default;
    sway.angles.perlins.resize(1);
    sway.angles.perlins[0].freq = {0.5f, 0.4f, 0.3f};
    sway.angles.perlins[0].scale = {20, 30, 20};
    // One entry is left at its defaults and one sways for MimicMode::Default with a single noise
    // layer. Singaro has no entry here.
    status->mimics = {none, sway};
    ik = &root.AddComponent<IKController>();
    ik->Build(true, status);
  }
  FaceTracker& tracker() const { return *ik->tracker(); }
  void Frame() {
    player.Step(kDt);
    ik->UpdateTarget();
    ik->UpdateBasePoint();
    ik->Solve();
  }
  // With a text, the target is handed over again before each frame, as a host sending continuously
  // would do. Without one no values arrive, which is what lets the weight ease out. The text must
  // parse, since the result is dereferenced unchecked.
  void Frames(int n, const char* text = nullptr) {
    for (int i = 0; i < n; ++i) {
      if (text) ik->SetTrackerTarget(*FaceTracker::ParseTrack(text));
      Frame();
    }
  }
  engine::Transform& head() const { return *chain.back(); }
  // Turn about the body's vertical, pitch and roll of a bone, relative to the avatar root.
  glm::vec3 Angles(const engine::Transform& t) const {
    // Removing the root's rotation first keeps the angles independent of the way the whole avatar
    // faces.
    const glm::quat q = glm::inverse(root.transform().rotation()) * t.rotation();
    glm::vec3 e = engine::EulerFromQuat(q);
    // An Euler angle may come back as 350 instead of -10. Wrapping it makes signed comparisons and
    // abs() meaningful.
    for (int i = 0; i < 3; ++i) e[i] = engine::WrapAngle180(e[i]);
    return e;
  }
  // The weight counts twice: once scaled by spineToSolver and capped at 1, then once more as a
  // plain factor. With spineToSolver at 2, a weight of 0.8 gives min(1, 1.6) * 0.8 = 0.8, while
  // 0.3 gives 0.6 * 0.3 = 0.18.
  float Implied() const {
    const float c = tracker().weight.current;
    return std::min(1.0f, status->spineToSolver * c) * c;
  }
};

TEST(FaceTracker, TrackTextParsesClampsMirrorsAndIgnoresUnknownKeys) {
  Rig rig;
  // The expected pose is the one after limits and mirroring: 0.5 in position is held to 0.1 and a
  // yaw of 45 to 20. Keys match in either case shown, but the value "TRUE" does not mirror.
  // Mirroring negates x, yaw and roll.
  struct Case {
    const char* text;
    glm::vec3 pos, ang;
  } cases[] = {
      {"pos:0,0.5,0", {0, 0.1f, 0}, {0, 0, 0}},
      {"ang:350,0,0", {0, 0, 0}, {-10, 0, 0}},
      {"ang:0,45,0", {0, 0, 0}, {0, 20, 0}},
      {"ang:0,45,0;mirror:true", {0, 0, 0}, {0, -20, 0}},
      {"mirror:TRUE;ang:0,45,0", {0, 0, 0}, {0, 20, 0}},
      {"pos:0.05,0,0;ang:0,10,5;mirror:true", {-0.05f, 0, 0}, {0, -10, -5}},
      {"Smooth:10;Damp:1;Elastic:10;Weight:0.8;Pos:0.5,0,0;Ang:0,0,0;PosLimit:0.05,0,0", {0.1f, 0, 0}, {0, 0, 0}},
      {"Smooth:10;Damp:1;Elastic:10;Weight:0.8;Trans:1,0,0,0,0,1,0,0,0,0,1,0,0.1,0,0,1", {0.1f, 0, 0}, {0, 0, 0}},
      {"trans:1,0,0,0,0,1,0,0,0,0,1,0,0.02,0.03,0,1;ang:5,6,7", {0.02f, 0.03f, 0}, {5, 6, 7}},
      {"ang:1e30,0,0", {0, 0, 0}, {engine::WrapAngle180(1e30f), 0, 0}},
  };
  for (const Case& c : cases) {
    auto track = FaceTracker::ParseTrack(c.text);
    ASSERT_TRUE(track) << c.text;
    ASSERT_TRUE(rig.tracker().SetTarget(*track, true));
    const FaceTracker::Track& r = rig.tracker().recent;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(r.pos[i], c.pos[i], 1e-5f) << c.text;
      // The extra clamp to 30 serves the 1e30 row, whose wrapped pitch is computed rather than
      // written out and may lie beyond the limit.
      EXPECT_NEAR(r.ang[i], std::clamp(c.ang[i], -30.0f, 30.0f), 1e-3f) << c.text;
    }
  }
  // A rotated "trans" gives its angles.
  const glm::mat4 m = glm::mat4_cast(engine::QuatFromEuler({10, 20, 0}));
  // The matrix is written column by column, so the translation lands in the 13th to 15th values,
  // as in the "trans" rows above.
  std::string text = "trans:";
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) text += engine::text::FormatFloat(m[col][row]) + (col == 3 && row == 3 ? "" : ",");
  auto turned = FaceTracker::ParseTrack(text);
  ASSERT_TRUE(turned) << text << ": " << turned.error();
  EXPECT_NEAR(engine::WrapAngle180(turned->ang.x), 10, 1e-3f);
  EXPECT_NEAR(engine::WrapAngle180(turned->ang.y), 20, 1e-3f);
}

TEST(FaceTracker, BadTrackTextsAreRejectedWholeAndThePreviousTargetStays) {
  Rig rig;
  // The previous target is non-zero in all six values, so a refusal that reset the pose would
  // show.
  rig.tracker().SetTarget(*FaceTracker::ParseTrack("pos:0.01,0.02,0.03;ang:1,2,3"), true);
  const FaceTracker::Track before = rig.tracker().recent;
  // The texts cover non-finite and overflowing numbers, wrong counts, empty components, keys
  // without a value, a trailing separator, an unknown mirror word, a matrix with no rotation in
  // it, and hexadecimal.
  for (const char* bad : {"pos:NaN,0,0", "ang:0,inf,0", "ang:1e999,0,0", "pos:1,2", "pos:1,2,3,4", "ang:1,,2",
                          "pos", "ang:0,0,0;mirror", "pos:0,0,0;;", "mirror:maybe", "trans:1,0,0,1",
                          "trans:0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1", "", "ang:0x10,0,0"}) {
    const auto refused = FaceTracker::ParseTrack(bad);
    EXPECT_FALSE(refused) << bad;
    EXPECT_FALSE(refused.error().empty()) << bad;
  }
  // Code that hands the tracker a non-finite pose directly (a live stream) is refused as well.
  engine::Debug::Capture log;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(rig.ik->SetTrackerTarget({{nan, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
  EXPECT_EQ(rig.tracker().recent.pos, before.pos);
  EXPECT_EQ(rig.tracker().recent.ang, before.ang);
}

TEST(FaceTracker, HostValuesLiftTheWeightWhichDecaysAndLiveTimeEnds) {
  Rig rig;
  FaceTracker& t = rig.tracker();
  // Off and without a mimic: nothing runs, time does not count.
  rig.Frames(30);
  EXPECT_EQ(t.weight.elapsed, 0);
  EXPECT_FALSE(rig.tracker().solver()->enabled());
  rig.ik->SetTrackerActive(true);
  EXPECT_TRUE(rig.tracker().solver()->enabled());
  EXPECT_TRUE(t.actualActive());
  rig.Frames(120, "ang:0,10,0");
  // The expected target sits two frame steps below 0.85: 0.85 * (1 - 2/60) is about 0.822.
  EXPECT_NEAR(t.weight.target, 0.85f * (1 - 2 * kDt), 1e-4f);
  EXPECT_NEAR(t.weight.current, t.weight.target, 0.01f);
  const float settled = t.weight.current;
  // The values stop: the weight eases out, live time ends after weightMaxTime.
  rig.Frames(60);
  EXPECT_LT(t.weight.current, settled * 0.7f);
  EXPECT_TRUE(t.actualActive());
  // Together with the 60 frames above this makes 430 frames, about 7.17 s without values, just
  // past the 7 s of live time.
  rig.Frames(6 * 60 + 10);
  EXPECT_FALSE(t.actualActive());
  EXPECT_LT(t.weight.current, 0.01f);
  EXPECT_LT(std::abs(rig.Angles(rig.head()).y), 0.2f) << "the head eased back";
}

TEST(FaceTracker, TrackedYawPitchAndRollBendTheHeadAndSpineByTheImpliedWeight) {
  struct Case {
    const char* text;
    int axis;
    float angle;
  } cases[] = {{"ang:0,15,0", 1, 15}, {"ang:10,0,0", 0, 10}, {"ang:0,0,-12", 2, -12}, {"ang:0,45,0", 1, 20}};
  for (const Case& c : cases) {
    // A fresh rig per case keeps the weight and pose of one case from leaking into the next.
    Rig rig;
    const glm::vec3 legBefore = rig.leg->position();
    rig.ik->SetTrackerActive(true);
    rig.Frames(180, c.text);
    const glm::vec3 head = rig.Angles(rig.head());
    EXPECT_NEAR(head[c.axis], c.angle * rig.Implied(), 2.0f) << c.text;
    // The check above would also pass for a motionless head at a weight near zero, so this one
    // demands real movement: more than 10.5 degrees for a yaw of 15.
    EXPECT_GT(std::abs(head[c.axis]), std::abs(c.angle) * 0.7f) << c.text;
    // Index 3 is upperChest, two bones below the head. It has to turn, but less than the head
    // does.
    const float spine = rig.Angles(*rig.chain[3])[c.axis];
    EXPECT_GT(std::abs(spine), 0.3f) << c.text << ": the spine takes part";
    EXPECT_LT(std::abs(spine), std::abs(head[c.axis])) << c.text;
    EXPECT_LT(glm::length(rig.leg->position() - legBefore), 1e-5f) << c.text << ": the legs stay";
  }
}

TEST(FaceTracker, MimicSwaysOnlyAfterLiveTimeTheSameWayForTheSameSeed) {
  // Runs 11 s and samples the head's yaw every 30 frames, which gives 22 values. Neutral host
  // values arrive during the first 0.5 s.
  auto run = [](MimicMode mode, uint32_t seed) {
    Rig rig(seed);
    rig.ik->SetTrackerActive(true);
    rig.ik->SetMimic(mode);
    std::vector<float> yaws;
    for (int i = 0; i < 60 * 11; ++i) {
      if (i < 30) rig.ik->SetTrackerTarget({});
      rig.Frame();
      if (i % 30 == 0) yaws.push_back(rig.Angles(rig.head()).y);
    }
    return yaws;
  };
  const auto a = run(MimicMode::Default, 3), b = run(MimicMode::Default, 3), none = run(MimicMode::None, 3);
  EXPECT_EQ(a, b);
  // Host values hold the head still for their 0.5 s and weightMaxTime (7 s) after; then it sways.
  float early = 0, late = 0, still = 0;
  // Sample i was taken at frame i * 30, so the 14 samples before frame 420 count as early and the
  // other 8 as late.
  for (size_t i = 0; i < a.size(); ++i) {
    (i * 30 < 7 * 60 ? early : late) = std::max(i * 30 < 7 * 60 ? early : late, std::abs(a[i]));
    still = std::max(still, std::abs(none[i]));
  }
  EXPECT_LT(early, 0.01f);
  EXPECT_GT(late, 0.5f);
  EXPECT_LT(still, 0.01f);
  EXPECT_NE(run(MimicMode::Default, 4), a) << "another seed, another sway";
}

TEST(FaceTracker, AMissingMimicEntryKeepsStillWithAWarning) {
  Rig rig;
  rig.status->mimics.clear();
  engine::Debug::Capture log;
  rig.ik->SetMimic(MimicMode::Singaro);
  EXPECT_EQ(rig.tracker().mimic().mode, MimicMode::None);
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
  // The tracker was never switched on and its mimic fell back to None, so frames pass without the
  // weight's time advancing.
  rig.Frames(30);
  EXPECT_EQ(rig.tracker().weight.elapsed, 0);
}

}  // namespace
