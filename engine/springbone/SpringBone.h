#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/QuatX4.h"
#include "engine/math/Vec3x4.h"
#include "engine/springbone/SpringBoneCollider.h"

namespace engine {

class SpringBoneSet;

// Secondary motion of bone chains (VRM 0.x spring bones): every transform below each root bone is a
// joint whose tail follows inertia, a pull back to its rest direction (stiffness), gravity and drag,
// keeps its length, and is pushed out of the collider spheres.
//
// The joints are found on the first step after the root bones change (Prepare); each later frame
// reuses them and allocates nothing. The component steps itself every late update while active and
// enabled, unless an owner drives it (an avatar steps its spring bones at their place in its frame,
// after IK); Prepare and Advance let a caller settle the chains by hand (ForceDynamics).
class SpringBone : public Behaviour {
  ENGINE_COMPONENT(SpringBone)
 public:
  std::string comment;
  float stiffnessForce = 1.0f;
  float gravityPower = 0.0f;
  glm::vec3 gravityDir{0, -1, 0};
  float dragForce = 0.4f;
  float hitRadius = 0.02f;
  std::vector<Ref<Transform>> rootBones;
  // The collider groups the joints avoid; destroyed entries are skipped.
  std::vector<Ref<SpringBoneCollider>> colliders;

  ~SpringBone() override;
  void Start() override;
  // Driven bones skip their own late-update step: the owner calls Step at its place in its frame.
  void SetDriven(bool driven) { driven_ = driven; }
  bool driven() const { return driven_; }
  // Prepare, then Advance by `dt`.
  void Step(float dt) {
    Prepare();
    Advance(dt);
  }
  // Finds the joints again when the root bones changed since the last call (or never ran).
  void Prepare();
  // Whether Prepare would find the joints again.
  bool NeedsPrepare() const;
  // One simulation step of `dt` seconds; does nothing before Prepare.
  void Advance(float dt);
  // Settles the enabled, active spring bones below `root`: `iterations` times, every one prepares,
  // then every one advances by `dt`.
  static void ForceDynamics(GameObject& root, int iterations, float dt);
  // Forgets the joints' motion: the next Prepare starts again from the present pose.
  void ResetJoints();
  size_t jointCount() const { return joints_.size(); }

 private:
  friend class SpringBoneSet;
  struct Joint {
    Ref<Transform> transform;
    int parent = -1;  // the joint whose transform is this one's parent; -1: none of this component's
    glm::quat initialLocalRotation{1, 0, 0, 0};
    glm::vec3 restAxis{0, 1, 0};  // the direction to the tail at rest, in the parent's frame
    float length = 0;
    glm::vec3 tail{0};  // at rest, in world space
  };
  // A pose in world space, of four lanes: the matrix's first three rows (its last row is 0 0 0 1),
  // the rotation and the lossy scale, as Transform caches them.
  struct Pose4 {
    Vec3x4 column[4];
    QuatX4 rotation;
    Vec3x4 scale;
  };
  // Four joints of the same level (the number of joints above them), stepped together lane by
  // lane. Joints of one level never depend on each other, and the groups are stepped level by
  // level, so every parent is done before its children.
  struct Lanes {
    int joint[4] = {-1, -1, -1, -1};  // index in the joint list; -1: an empty lane
    // The joints' transforms when the layout was made; good while none of them was destroyed.
    Transform* transform[4] = {};
    int count = 0;  // used lanes
    // Where each lane's parent pose comes from: group * 4 + lane of an earlier group, or -1 for the
    // parent transform's own cached pose.
    int parentSlot[4] = {-1, -1, -1, -1};
    // The group whose lane i is the parent of this group's lane i (every lane of a chain hangs
    // from the same lane one depth up), or -1 when the parents must be gathered lane by lane.
    int alignedParent = -1;
    bool parentOfSome = false;  // whether any joint has a child: only then are the world poses needed
    Mask4 used{};
    Vec3x4 restAxis, currentTail, prevTail;
    Float4 length, restAxisLength2;
    QuatX4 initialLocalRotation;
    // Of the last step: the joints' world poses (their children's parent poses), their new local
    // rotations and the lanes whose step was applied.
    Pose4 world;
    QuatX4 localRotation;
    Mask4 applied{};
  };
  // The step's settings, the same in every lane of a component.
  struct Settings4 {
    Float4 keep, stiffness;  // 1 - drag, stiffness * dt
    Vec3x4 gravity;          // times dt
  };
  // A collider sphere in world space, its radius grown by the hit radius.
  struct Sphere {
    glm::vec3 centre;
    float radius;
  };
  // One sphere for each of four lanes, in the lanes of `among`.
  struct SphereX4 {
    Vec3x4 centre;
    Float4 radius;
    Mask4 among;
  };
  void AddJoints(Transform& t, int parent);
  // Groups `joints` (whose parents come before them) into `groups`, with their rest constants.
  static void BuildLanes(const std::vector<Joint>& joints, std::vector<Lanes>& groups);
  // Steps `lanes`, one of `groups`, whose joints' transforms are `t`.
  static void StepLanes(const std::vector<Lanes>& groups, Lanes& lanes, Transform* const (&t)[4],
                        const Settings4& settings, std::span<const SphereX4> spheres);
  // Steps lane `i` of `lanes` alone (whose joint's transform is `t`; `spheres` are that lane's),
  // with the same floats as StepLanes gives that lane: a chain on its own waits on each joint in
  // turn, and one float at a time, branching where the lanes blend, is the shorter wait. The other
  // lanes are left as they were, not applied. With `written` (every group has one joint at most),
  // the parent's pose is read from the transforms and the rotation written at once, so that the
  // next joint reads it there, as Transform caches it, and no group keeps a world pose.
  static void StepOne(const std::vector<Lanes>& groups, Lanes& lanes, int i, Transform& t, const Settings4& settings,
                      std::span<const Sphere> spheres, bool written = false);
  static void GatherParentPoses(const std::vector<Lanes>& groups, const Lanes& lanes, Transform* const (&t)[4],
                                Pose4& out);
  // A collider group's place this step, found once for the components that share it.
  struct PlacedCollider {
    const SpringBoneCollider* collider;
    bool active;
    glm::mat4 world;
    float scale;  // the largest of its lossy scale's
  };
  static PlacedCollider Place(const SpringBoneCollider& collider);
  // Returns false for a step that does nothing (before Prepare, or a bad `dt`); else places the
  // collider spheres (those of `placed` as they are there) and the settings for this step.
  bool BeginStep(float dt, std::span<const PlacedCollider> placed = {});
  static void WriteRotations(const std::vector<Lanes>& groups, const std::vector<Joint>& joints);

  // Takes the motion back from the set that holds it (see SpringBoneSet), if one does.
  void Reclaim();

  bool driven_ = false;
  bool prepared_ = false;
  // The set that keeps this component's motion in its own lanes between steps, or null.
  SpringBoneSet* heldBy_ = nullptr;
  // Which finding of the joints the present ones are: a number no other finding of any component
  // had, so that a layout made from them cannot be taken for another component's.
  uint64_t preparation_ = 0;
  std::vector<Transform*> preparedRoots_;
  std::vector<Joint> joints_;
  std::vector<Lanes> lanes_;
  bool oneAtATime_ = false;  // no group of lanes_ has more than one joint
  std::vector<Sphere> spheres_;
  std::vector<SphereX4> sphereLanes_;  // spheres_, each in every lane
  Settings4 settings_{};
};

}  // namespace engine
