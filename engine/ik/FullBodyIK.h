#pragma once
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

// Inverse kinematics for a humanoid's upper body: a head effector (a target transform with a
// position and a rotation weight) bends the chain from the hips to the head (spine, chest, upper
// chest, neck, head), each bone with its own weight and angle limit. Bones only rotate, so bone
// lengths never change: a target out of reach is reached towards, never stretched to.
//
// One solve, from the pose the animation left:
//   1. rotation: the head's world rotation is blended from the animated one towards the target's
//      by the rotation weight; the spine bones take their share of that turn (rotationShare), the
//      head the rest;
//   2. position: the head's wanted position is blended from the animated one towards the target's
//      by the position weight, and cyclic-coordinate-descent passes over the spine bones (neck
//      first) move it there within each bone's weight and limit;
//   3. the head bone takes the blended rotation of step 1 (within its own limit).
// `positionWeight` is the solver's overall weight and scales both effector weights; at 0 (or with
// the component disabled) the pose is left untouched. The hips stay where the animation put them:
// arms and legs carry their targets and weights for configuration, but only the spine is solved.
//
// The solver does not schedule itself: its owner calls Solve once a frame in the late-update stage,
// after the animator and before the spring bones, so that hair and accessories follow the solved
// pose. Solve allocates nothing; bones are found once (DetectBones or SetBones).
class FullBodyIK : public Behaviour {
 public:
  struct Limb {
    Ref<Transform> target;
    float positionWeight = 0;
    float rotationWeight = 0;
    bool stretch = false;     // arms: whether the limb may stretch towards its target
    float swivelOffset = 0;   // legs: degrees of knee swivel
  };
  struct SpineBone {
    Ref<Transform> transform;
    float weight = 1;         // share of each position correction this bone takes, 0..1
    float maxAngle = 30;      // degrees this bone may turn away from its animated rotation
    float rotationShare = 0;  // part of the head turn this bone carries; the head takes the rest
  };

  float positionWeight = 1;
  Ref<Transform> headTarget;
  float headPositionWeight = 0;
  float headRotationWeight = 0;
  Limb leftArm, rightArm, leftLeg, rightLeg;
  float locomotionWeight = 0;
  // How much the lower spine resists the position correction (0 free, 1 stiff).
  float bodyRotStiffness = 0.6f;
  int iterations = 24;
  float tolerance = 5e-4f;  // metres

  // Finds the chain below this object: the descendant named "hips" and, below it, "head" (names
  // matched ignoring case, humanoid bone names or the skeleton's own); every bone between them
  // is a spine bone. False (bones cleared) when either is missing.
  bool DetectBones();
  // The chain from `hips` (exclusive, it stays put) to `head`; false when head is not below hips.
  bool SetBones(Transform& hips, Transform& head);
  Transform* hips() const { return hips_.get(); }
  Transform* head() const { return head_.get(); }
  // Spine bones from the hips up, the head bone last.
  std::vector<SpineBone>& bones() { return bones_; }
  const std::vector<SpineBone>& bones() const { return bones_; }

  void Solve();
  // Puts the chain back in the pose it had when its bones were set, if a solve has changed it
  // since. Called at the start of a frame (before the animator), so that a bone the animation does
  // not key never keeps last frame's correction, and a solver switched off leaves the rest pose.
  void FixTransforms();

 private:
  Ref<Transform> hips_, head_;
  std::vector<SpineBone> bones_;
  std::vector<glm::quat> animated_;  // local rotations the animation left, per bone
  std::vector<glm::quat> rest_;      // local rotations when the bones were set
  // World pose of hips and chain during a solve (kept to reuse its memory).
  struct Pose {
    std::vector<glm::vec3> position;
    std::vector<glm::quat> rotation;
    void Resize(size_t n) {
      position.resize(n);
      rotation.resize(n);
    }
  };
  Pose pose_;
  bool solved_ = false;
};

}  // namespace engine
