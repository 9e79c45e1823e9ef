/*
 * Turns head poses into a goal and weights for the IK solver. SetTarget clamps a pose into recent
 * and sets the weight target; UpdateTarget moves the head origin part of the way there and gives
 * the solver its weights. UpdateBasePoint, run after the animation, records where the animated
 * head is, for the next UpdateTarget. ParseTrack touches none of this state: it makes a Track from
 * text, which SetTarget can take.
 */
#include "motion/FaceTracker.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "engine/core/Result.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/math/Euler.h"
#include "engine/text/Text.h"

namespace avs {

namespace {

// The fraction of the remaining distance to cover in one frame: rate 10 and dt 0.016 give 0.16. A
// long frame, such as dt 0.2, would give 2 and overshoot, so it is cut to 1 and lands on the goal.
float Rate(float rate, float dt) { return std::clamp(rate * dt, 0.0f, 1.0f); }

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

engine::Transform& Child(engine::Transform& parent, const char* name) {
  engine::GameObject& o = parent.gameObject().scene().CreateGameObject(name, &parent);
  o.transform().setLocalPosition(glm::vec3(0));
  o.transform().setLocalRotation(glm::quat(1, 0, 0, 0));
  return o.transform();
}

FaceTracker::Tracker MakeTracker(engine::Transform& parent, const char* name) {
  FaceTracker::Tracker t;
  engine::Transform& origin = Child(parent, name);
  t.origin = &origin;
  t.anchor = &Child(origin, "Target");
  return t;
}

using engine::Fail;

// Reads exactly `count` comma-separated finite numbers.
engine::Result<void> Numbers(std::string_view values, float* out, size_t count, std::string_view key) {
  size_t n = 0;
  while (true) {
    const size_t comma = values.find(',');
    const std::string_view field = values.substr(0, comma);
    // Tested before the write, so out never receives more than count values. For count 3, "1,2,3,"
    // fails here on its empty fourth field, while "1,2" leaves the loop and fails at the check
    // below it.
    if (n == count) return Fail(std::string(key) + " takes " + std::to_string(count) + " numbers");
    auto v = engine::text::ParseFloat(field);
    if (!v) return Fail(std::string(key) + ": \"" + std::string(field) + "\" is not a finite number");
    out[n++] = *v;
    if (comma == std::string_view::npos) break;
    values.remove_prefix(comma + 1);
  }
  if (n != count) return Fail(std::string(key) + " takes " + std::to_string(count) + " numbers");
  return {};
}

}  // namespace

FaceTracker::FaceTracker(bool isPlimo, std::shared_ptr<const FaceTrackerStatus> status, engine::GameObject& root)
    : status_(std::move(status)) {
  root_ = &root.transform();
  engine::Transform& tracker = Child(root.transform(), "Tracker");
  tracker_ = &tracker;
  head = MakeTracker(tracker, "head_Tracker");
  right = MakeTracker(tracker, "right_Tracker");
  left = MakeTracker(tracker, "left_Tracker");
  // Set once: UpdateTarget moves the origin and leaves the anchor alone, so this turn stays added
  // to each pose.
  if (isPlimo) head.anchor->setLocalEulerAngles(status_->headAnchorAngles);

  engine::FullBodyIK* solver = root.GetComponent<engine::FullBodyIK>();
  if (!solver) solver = &root.AddComponent<engine::FullBodyIK>();
  solver_ = solver;
  // A failed detection is logged and the setup goes on, so the tracker can still be used without a
  // head to follow.
  if (!solver->DetectBones())
    engine::Debug::LogWarning("FaceTracker: no hips-to-head chain below \"" + root.name() + "\"; the head is not tracked");
  // Only the head effector works: arms and legs have weight 0 and never stretch.
  for (engine::FullBodyIK::Limb* limb : {&solver->rightArm, &solver->leftArm, &solver->rightLeg, &solver->leftLeg}) {
    limb->positionWeight = 0;
    limb->rotationWeight = 0;
    limb->stretch = false;
  }
  solver->locomotionWeight = 0;
  solver->bodyRotStiffness = status_->ikSettings.bodyRotStiffness;
  solver->headTarget = head.anchor;
  solver->rightArm.target = right.anchor;
  solver->leftArm.target = left.anchor;
  solver->rightLeg.swivelOffset = status_->ikSettings.rightLegSwivelOffset;
  solver->leftLeg.swivelOffset = status_->ikSettings.leftLegSwivelOffset;
  // The weights start at 0 and rise from there through UpdateTarget, so the head does not jump to
  // the target.
  solver->positionWeight = 0;
  solver->headPositionWeight = 0;
  solver->headRotationWeight = 0;
  mimic_ = status_->mimics.empty() ? status_->FindMimic(MimicMode::None) : status_->mimics.front();
}

void FaceTracker::EnableSolver() {
  // Either source keeps the solver running: switching tracking off leaves it enabled while a mimic
  // mode is set, and the reverse.
  if (engine::FullBodyIK* s = solver_.get()) s->setEnabled(activeOrMimicEnabled());
}

void FaceTracker::SetActive(bool active) {
  active_ = active;
  EnableSolver();
}

void FaceTracker::SetMimic(MimicMode mode, engine::Random& random) {
  mimic_ = status_->FindMimic(mode);
  // The seeds go into the copy made above, so the copy has to come first.
  mimic_.position.Init(mimic_.position.GetRandomSeeds(random));
  mimic_.angles.Init(mimic_.angles.GetRandomSeeds(random));
  EnableSolver();
}

bool FaceTracker::SetTarget(const Track& track, bool actualTrack) {
  if (!Finite(track.pos) || !Finite(track.ang)) {
    engine::Debug::LogError("FaceTracker: a head pose with numbers that are not finite; the previous one stays");
    return false;
  }
  const FaceTrackerStatus::Track& limits = status_->track;
  Track t;
  t.pos = glm::clamp(track.pos, limits.posLower, limits.posUpper);
  // Angles are wrapped before they are clamped: 350 degrees becomes -10 and stays inside a -30 to
  // 30 box, where clamping alone would have turned it into 30.
  for (int i = 0; i < 3; ++i) t.ang[i] = std::clamp(engine::WrapAngle180(track.ang[i]), limits.angLower[i], limits.angUpper[i]);
  recent = t;
  if (actualTrack) {
    weight.target = status_->ikSettings.weight;
    weight.elapsed = 0;
  } else {
    // The elapsed time is left alone here. If mimic frames restarted it, tracking would look live
    // again and actualMimicEnabled would turn the sway off.
    weight.target = mimic_.weight;
  }
  return true;
}

void FaceTracker::UpdateTarget(float dt) {
  // A bad or negative step counts as no time: pose and weights stay as they are.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  const FaceTrackerStatus::Track& rates = status_->track;
  if (engine::Transform* origin = head.origin.get()) {
    const float k = Rate(rates.smooth, dt);
    origin->setLocalPosition(origin->localPosition() + (head.basePoint + recent.pos - origin->localPosition()) * k);
    // Component-wise interpolation on the near side of the sphere, normalised.
    const glm::quat from = origin->localRotation();
    glm::quat to = engine::QuatFromEuler(recent.ang);
    // A quaternion and its negative are the same rotation; taking the one with a non-negative dot
    // product makes the blend go the short way round.
    if (glm::dot(from, to) < 0) to = -to;
    const glm::quat q = from * (1 - k) + to * k;
    const float length = glm::length(q);
    origin->setLocalRotation(length > 1e-6f ? q / length : to);
  }
  // The target decays before the applied weight follows it. With the default rates, dt 0.1, a
  // target of 0.85 and a current weight of 0, the target drops to 0.68 and the current weight
  // rises to 0.204.
  weight.target += (0 - weight.target) * Rate(rates.damp, dt);
  weight.current += (weight.target - weight.current) * Rate(rates.elastic, dt);
  weight.elapsed += dt;
  if (engine::FullBodyIK* s = solver_.get()) {
    // The spine is weighted more strongly than the head, hence the clamp: 1.25 times 0.85 would be
    // 1.0625.
    s->positionWeight = std::clamp(status_->spineToSolver * weight.current, 0.0f, 1.0f);
    s->headPositionWeight = weight.current;
    s->headRotationWeight = weight.current;
  }
}

void FaceTracker::UpdateBasePoint() {
  const engine::FullBodyIK* s = solver_.get();
  const engine::Transform* bone = s ? s->head() : nullptr;
  const engine::Transform* tracker = tracker_.get();
  // Without a head bone or tracker object the last base point stays in use.
  if (!bone || !tracker) return;
  // In the tracker's own space, so that a turned or scaled avatar puts its target on its own head.
  const glm::vec3 p = tracker->InverseTransformPoint(bone->position());
  if (Finite(p)) head.basePoint = p;
}

FaceTracker::Track FaceTracker::GetMimicTrack(float t) const { return {mimic_.position.Noise(t), mimic_.angles.Noise(t)}; }

// Segments take effect in the order they are written, and a later one overwrites an earlier one.
// Empty text and a trailing ";" are rejected, because both leave an empty segment without a colon.
engine::Result<FaceTracker::Track> FaceTracker::ParseTrack(std::string_view text) {
  Track track;
  std::array<float, 16> n{};
  while (true) {
    const size_t semicolon = text.find(';');
    const std::string_view segment = text.substr(0, semicolon);
    const size_t colon = segment.find(':');
    if (colon == std::string_view::npos) {
      return engine::Fail("segment without \":\": \"" + std::string(segment) + "\"");
    }
    const std::string_view key = engine::text::Trim(segment.substr(0, colon));
    const std::string_view values = segment.substr(colon + 1);
    using engine::text::EqualsIgnoreCase;
    if (EqualsIgnoreCase(key, "pos")) {
      if (auto read = Numbers(values, n.data(), 3, "pos"); !read) return Fail(read.error());
      track.pos = {n[0], n[1], n[2]};
    } else if (EqualsIgnoreCase(key, "ang")) {
      if (auto read = Numbers(values, n.data(), 3, "ang"); !read) return Fail(read.error());
      track.ang = {n[0], n[1], n[2]};
    } else if (EqualsIgnoreCase(key, "trans")) {
      if (auto read = Numbers(values, n.data(), 16, "trans"); !read) return Fail(read.error());
      // Takes the upper three numbers of the first three columns; indices 3, 7 and 11 belong to
      // the bottom row and are skipped.
      glm::mat3 r(n[0], n[1], n[2], n[4], n[5], n[6], n[8], n[9], n[10]);
      const float sx = glm::length(r[0]), sy = glm::length(r[1]), sz = glm::length(r[2]);
      // The negated test also catches NaN lengths, and the product catches infinite ones. A column
      // of zero length could not be divided out below.
      if (!(sx > 1e-6f && sy > 1e-6f && sz > 1e-6f) || !std::isfinite(sx * sy * sz)) {
        return engine::Fail("trans: the matrix has no rotation");
      }
      // Dividing each column by its length removes the scale, since quat_cast expects a pure
      // rotation.
      r[0] /= sx;
      r[1] /= sy;
      r[2] /= sz;
      const glm::vec3 ang = engine::EulerFromQuat(glm::normalize(glm::quat_cast(r)));
      if (!Finite(ang)) {
        return engine::Fail("trans: the matrix has no rotation");
      }
      track.pos = {n[12], n[13], n[14]};
      track.ang = ang;
    } else if (EqualsIgnoreCase(key, "mirror")) {
      const std::string_view word = engine::text::Trim(values);
      if (EqualsIgnoreCase(word, "true")) {
        // A reflection in x reverses turns about y and z but keeps turns about x. It acts on the
        // values read so far: "pos:0.05,0,0;mirror:true" gives x -0.05, while with mirror first x
        // stays 0.05.
        track.pos.x = -track.pos.x;
        track.ang.y = -track.ang.y;
        track.ang.z = -track.ang.z;
      } else if (!EqualsIgnoreCase(word, "false")) {
        return engine::Fail("mirror takes true or false, not \"" + std::string(word) + "\"");
      }
    }
    if (semicolon == std::string_view::npos) break;
    text.remove_prefix(semicolon + 1);
  }
  return track;
}

}  // namespace avs
