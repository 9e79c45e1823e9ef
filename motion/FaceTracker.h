#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "common/MimicMode.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Result.h"
#include "engine/core/Transform.h"
#include "engine/ik/FullBodyIK.h"
#include "engine/time/Random.h"
#include "motion/FaceTrackerStatus.h"

namespace avs {

// Turns the host's head pose into the avatar's head and upper-body pose. It never moves bones
// itself: it places a head target (below a "Tracker" object on the avatar root) and sets the weights
// of the IK solver it adds to the root, which bends the spine and neck so the head follows.
//
// A host value lifts the weight target (ikSettings.weight), which then decays at `damp` while the
// applied weight follows it at `elastic`; tracking counts as live (actualActive) until
// `weightMaxTime` after the last host value. With a mimic mode set, a Perlin sway takes over while
// tracking is not live. The per-frame steps allocate nothing.
class FaceTracker {
 public:
  // A head pose: position offset (metres, tracker space) and Euler angles (degrees, z-x-y).
  struct Track {
    glm::vec3 pos{0};
    glm::vec3 ang{0};
  };
  struct Weight {
    float target = 0;
    float current = 0;
    float elapsed = 0;  // seconds since the last host value (grows only while the steps run)
  };
  struct Tracker {
    engine::Ref<engine::Transform> origin;
    engine::Ref<engine::Transform> anchor;  // child of origin: the solver's target
    glm::vec3 basePoint{0};
  };

  // `status` must not be null. Creates the tracker objects under `root`, adds and configures the
  // solver there; isPlimo gives the head anchor the status's anchor angles.
  FaceTracker(bool isPlimo, std::shared_ptr<const FaceTrackerStatus> status, engine::GameObject& root);

  Tracker head, right, left;
  Track recent;
  Weight weight;

  void SetActive(bool active);
  // Selects the mode's sway and re-seeds it from `random`, so every switch starts a new sway.
  void SetMimic(MimicMode mode, engine::Random& random);
  // Clamps and stores the pose. A host value (actualTrack) lifts the weight target and restarts the
  // live time; a mimic frame only sets its own weight target. A pose with non-finite numbers is
  // refused (false, logged) and the previous one stays.
  bool SetTarget(const Track& track, bool actualTrack);
  // The frame step: the head target eases to the pose, the weights move, the solver takes them.
  void UpdateTarget(float dt);
  // The after-animation step: the head's animated position, in tracker space, becomes the base of
  // the target's position.
  void UpdateBasePoint();
  Track GetMimicTrack(float t) const;

  // The track text: ";"-separated segments "key:values", keys in any case: "pos:x,y,z",
  // "ang:x,y,z" (degrees), "trans:" sixteen numbers (a 4x4 matrix, column by column: position from
  // column 3, angles from the rotation), "mirror:true|false" (negates position x and angles y and z
  // parsed so far). Unknown keys are ignored. A segment without ":", a wrong count of numbers, a
  // number that does not parse or is not finite, or a matrix without a rotation rejects the whole
  // text (the failure says why).
  static engine::Result<Track> ParseTrack(std::string_view text);

  bool active() const { return active_; }
  bool actualActive() const { return active_ && weight.elapsed < status_->weightMaxTime; }
  bool mimicEnabled() const { return mimic_.mode != MimicMode::None; }
  bool activeOrMimicEnabled() const { return active_ || mimicEnabled(); }
  bool actualMimicEnabled() const { return !actualActive() && mimicEnabled(); }
  const FaceTrackerStatus& status() const { return *status_; }
  const FaceTrackerStatus::Mimic& mimic() const { return mimic_; }
  engine::FullBodyIK* solver() const { return solver_.get(); }

 private:
  void EnableSolver();

  std::shared_ptr<const FaceTrackerStatus> status_;
  engine::Ref<engine::Transform> root_;
  engine::Ref<engine::Transform> tracker_;
  engine::Ref<engine::FullBodyIK> solver_;
  FaceTrackerStatus::Mimic mimic_;  // a copy: re-seeding never touches the shared asset
  bool active_ = false;
};

}  // namespace avs
