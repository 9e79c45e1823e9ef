#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/springbone/SpringBone.h"

namespace engine {

// Steps several spring-bone components at once, with the same results as stepping them one after
// another in list order: the joints of all of them share lanes, four joints of one level at a time,
// so that many short chains (an avatar's hair strands, skirt flaps and hems, each its own
// component) overlap instead of waiting on each other. The shared layout is made again when the
// list, a component's joints or its collider groups change.
//
// Between steps the set keeps the components' motion in its own lanes, so that a step reads no
// more than the joints' parents and local poses and writes no more than their rotations. A
// component stepped, prepared or reset on its own (or destroyed) first takes its motion back from
// the set, which then makes its layout again on its next step.
//
// Components whose steps depend on each other's order are stepped one after another instead:
// when one's joint is also another's, when one's root hangs below a later one's joint, or when a
// collider sits on another component's joint.
class SpringBoneSet {
 public:
  SpringBoneSet() = default;
  SpringBoneSet(const SpringBoneSet&) = delete;
  SpringBoneSet& operator=(const SpringBoneSet&) = delete;
  ~SpringBoneSet() { Release(); }

  // Prepares every bone, then advances them all by `dt` (see SpringBone::Step).
  void Step(std::span<SpringBone* const> bones, float dt);

 private:
  friend class SpringBone;
  // Where a lane of the shared layout keeps its state in its own component: the group and lane.
  struct Source {
    SpringBone* bone = nullptr;
    int group = 0, lane = 0;
  };
  struct Key {
    SpringBone* bone;
    uint64_t preparation;
    size_t colliders;
    bool operator==(const Key&) const = default;
  };
  // A component's settings as its lanes hold them.
  struct Settings {
    float dragForce, stiffnessForce, gravityPower, hitRadius;
    glm::vec3 gravityDir;
    bool operator==(const Settings&) const = default;
  };
  // The settings of a group's four lanes, each from its own component; gravity per second.
  struct LaneSettings {
    Float4 keep, stiffnessForce, hitRadius;
    Vec3x4 gravity;
  };
  // A collider group as the layout found it, its spheres at `first` in spheres_ (a step uses it
  // only once the bones' lists were found to hold it still, so it is there).
  struct Collider {
    const SpringBoneCollider* at;
    size_t count;
    size_t first;
  };
  // A collider sphere the lanes of `among` are pushed out of, in each lane's own order.
  struct SphereStep {
    size_t sphere;
    size_t collider;
    Mask4 among;
  };
  // A collider sphere this step, in world space, its radius not yet grown by the hit radius.
  struct PlacedSphere {
    glm::vec3 centre;
    float radius;
  };

  static Settings SettingsOf(const SpringBone& bone) {
    return {bone.dragForce, bone.stiffnessForce, bone.gravityPower, bone.hitRadius, bone.gravityDir};
  }
  // Whether `bones` are the ones of the layout, with the same joints and collider groups.
  bool Matches(std::span<SpringBone* const> bones) const;
  // Makes the shared layout and takes the bones' motion; false when the bones must be stepped one
  // after another.
  bool Rebuild(std::span<SpringBone* const> bones);
  // Writes the settings of bone `b` into its lanes.
  void SetLanes(size_t b, const Settings& settings);
  // Hands every held bone its motion back and forgets the layout.
  void Release();

  std::vector<Key> key_;
  bool shared_ = false;
  std::vector<SpringBone*> held_;          // the bones whose motion lanes_ holds
  std::vector<SpringBone::Joint> joints_;  // every bone's, one after the other
  std::vector<SpringBone::Lanes> lanes_;
  std::vector<Source> sources_;                    // per lane of lanes_: group * 4 + lane
  std::vector<int> laneBone_;                      // per lane: the index of its bone in key_, or -1
  std::vector<Settings> settings_;                 // per bone, as its lanes hold them
  std::vector<LaneSettings> laneSettings_;         // per group
  std::vector<Collider> colliders_;                // each collider group once
  std::vector<int> boneColliders_;                 // every bone's collider list in turn: index in colliders_, or -1
  std::vector<SphereStep> steps_;                  // every group's in turn
  std::vector<size_t> stepsBegin_;                 // per group, and one past the last
  std::vector<PlacedSphere> spheres_;              // this step's, of every collider group
  std::vector<uint8_t> active_;                    // this step's, per collider group
  std::vector<SpringBone::SphereX4> sphereLanes_;  // of the group being stepped
  std::vector<SpringBone::Sphere> oneSpheres_;     // of the group being stepped, when it has one joint
};

}  // namespace engine
