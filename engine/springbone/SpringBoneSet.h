#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "engine/springbone/SpringBone.h"

namespace engine {

// Steps several spring-bone components at once, with the same results as stepping them one after
// another in list order: the joints of all of them share lanes, four joints of one depth at a time,
// so that many short chains (an avatar's hair strands, skirt flaps and hems, each its own
// component) overlap instead of waiting on each other. The shared layout is made again when the
// list or a component's joints change; the components keep their own motion state, so each can
// still be stepped on its own in between.
//
// Components whose steps depend on each other's order are stepped one after another instead:
// when one's joint is also another's, when one's root hangs below a later one's joint, or when a
// collider sits on another component's joint.
class SpringBoneSet {
 public:
  // Prepares every bone, then advances them all by `dt` (see SpringBone::Step).
  void Step(std::span<SpringBone* const> bones, float dt);

 private:
  // Where a lane of the shared layout keeps its state: the component, its group and lane.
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
  // Makes the shared layout; false when the bones must be stepped one after another.
  bool Rebuild(std::span<SpringBone* const> bones);

  std::vector<Key> key_;
  bool shared_ = false;
  std::vector<SpringBone::Joint> joints_;  // every bone's, one after the other
  std::vector<SpringBone::Lanes> lanes_;
  std::vector<Source> sources_;                     // per lane of lanes_: group * 4 + lane
  std::vector<SpringBone::SphereX4> spheres_;       // of the group being stepped
  std::vector<SpringBone::PlacedCollider> placed_;  // this step's, each collider group once
};

}  // namespace engine
