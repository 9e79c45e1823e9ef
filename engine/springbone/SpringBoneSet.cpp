#include "engine/springbone/SpringBoneSet.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/math/DenormalsAsZero.h"

namespace engine {

bool SpringBoneSet::Rebuild(std::span<SpringBone* const> bones) {
  joints_.clear();
  lanes_.clear();
  sources_.clear();
  // Each joint's owner and its index there, in joints_' order.
  std::vector<std::pair<int, int>> owner;
  size_t withJoints = 0;
  for (size_t b = 0; b < bones.size(); ++b) {
    const int offset = int(joints_.size());
    for (size_t j = 0; j < bones[b]->joints_.size(); ++j) {
      SpringBone::Joint joint = bones[b]->joints_[j];
      if (joint.parent >= 0) joint.parent += offset;
      joints_.push_back(joint);
      owner.emplace_back(int(b), int(j));
    }
    withJoints += bones[b]->joints_.empty() ? 0 : 1;
  }
  if (withJoints < 2) return false;
  // Every joint transform once, to find the owner of a transform.
  std::vector<std::pair<const Transform*, int>> byTransform;
  for (size_t i = 0; i < joints_.size(); ++i) byTransform.emplace_back(joints_[i].transform.get(), int(i));
  std::sort(byTransform.begin(), byTransform.end());
  for (size_t i = 1; i < byTransform.size(); ++i)
    if (byTransform[i].first == byTransform[i - 1].first) return false;  // a joint of two bones
  const auto ownerOf = [&](const Transform* t) {
    const auto at = std::lower_bound(byTransform.begin(), byTransform.end(), std::pair<const Transform*, int>(t, -1));
    return at != byTransform.end() && at->first == t ? owner[size_t(at->second)].first : -1;
  };
  // A collider on (or below) a joint of another bone sees that bone's joints only after it stepped.
  for (size_t b = 0; b < bones.size(); ++b) {
    for (const auto& ref : bones[b]->colliders) {
      const SpringBoneCollider* collider = ref.get();
      if (!collider) continue;
      for (const Transform* up = &collider->transform(); up; up = up->parent())
        if (const int o = ownerOf(up); o >= 0 && o != int(b)) return false;
    }
  }
  SpringBone::BuildLanes(joints_, lanes_);
  // Where every shared lane's state lives in its own bone.
  std::vector<int> slotInBone(joints_.size(), -1);
  size_t offset = 0;
  for (SpringBone* bone : bones) {
    for (size_t g = 0; g < bone->lanes_.size(); ++g)
      for (int i = 0; i < 4; ++i)
        if (const int j = bone->lanes_[g].joint[i]; j >= 0) slotInBone[offset + size_t(j)] = int(g) * 4 + i;
    offset += bone->joints_.size();
  }
  sources_.assign(lanes_.size() * 4, Source{});
  for (size_t g = 0; g < lanes_.size(); ++g)
    for (int i = 0; i < 4; ++i)
      if (const int j = lanes_[g].joint[i]; j >= 0) {
        const int slot = slotInBone[size_t(j)];
        sources_[g * 4 + size_t(i)] = {bones[size_t(owner[size_t(j)].first)], slot / 4, slot % 4};
      }
  return true;
}

void SpringBoneSet::Step(std::span<SpringBone* const> bones, float dt) {
  // A bone finds its joints in the pose the bones before it left: that frame is stepped one bone
  // after another, and the next one makes the shared layout.
  bool preparing = false;
  for (SpringBone* bone : bones) preparing = preparing || bone->NeedsPrepare();
  if (preparing) {
    for (SpringBone* bone : bones) bone->Step(dt);
    key_.clear();
    return;
  }
  bool same = key_.size() == bones.size();
  for (size_t b = 0; same && b < bones.size(); ++b)
    same = key_[b] == Key{bones[b], bones[b]->preparation_, bones[b]->colliders.size()};
  if (!same) {
    key_.clear();
    for (SpringBone* bone : bones) key_.push_back({bone, bone->preparation_, bone->colliders.size()});
    shared_ = Rebuild(bones);
  }
  if (!shared_) {
    for (SpringBone* bone : bones) bone->Advance(dt);
    return;
  }
  const DenormalsAsZero flush;
  placed_.clear();
  for (const SpringBone* bone : bones)
    for (const auto& ref : bone->colliders)
      if (const SpringBoneCollider* c = ref.get();
          c && std::none_of(placed_.begin(), placed_.end(), [&](const auto& p) { return p.collider == c; }))
        placed_.push_back(SpringBone::Place(*c));
  size_t sphereCount = 0;
  for (SpringBone* bone : bones) {
    if (!bone->BeginStep(dt, placed_)) return;  // a bad dt: no bone steps
    sphereCount = std::max(sphereCount, bone->spheres_.size());
  }
  for (size_t g = 0; g < lanes_.size(); ++g) {
    SpringBone::Lanes& lanes = lanes_[g];
    const Source* source = &sources_[g * 4];
    // Each lane's transform, settings and motion from its own bone.
    Transform* t[4] = {};
    SpringBone::Settings4 settings{};
    for (int i = 0; i < 4; ++i) {
      if (lanes.joint[i] < 0) continue;
      const SpringBone& bone = *source[i].bone;
      const SpringBone::Lanes& own = bone.lanes_[size_t(source[i].group)];
      const int l = source[i].lane;
      t[i] = joints_[size_t(lanes.joint[i])].transform.get();
      settings.keep[i] = bone.settings_.keep[l];
      settings.stiffness[i] = bone.settings_.stiffness[l];
      settings.gravity.setLane(i, bone.settings_.gravity.lane(l));
      lanes.currentTail.setLane(i, own.currentTail.lane(l));
      lanes.prevTail.setLane(i, own.prevTail.lane(l));
    }
    // Sphere k of each lane's own bone, in the lanes whose bone has that many.
    spheres_.clear();
    for (size_t k = 0; k < sphereCount; ++k) {
      SpringBone::SphereX4 s{};
      bool any = false;
      for (int i = 0; i < 4; ++i) {
        if (lanes.joint[i] < 0 || k >= source[i].bone->spheres_.size()) continue;
        const SpringBone::Sphere& own = source[i].bone->spheres_[k];
        s.centre.setLane(i, own.centre);
        s.radius[i] = own.radius;
        s.among[i] = -1;
        any = true;
      }
      if (any) spheres_.push_back(s);
    }
    SpringBone::StepLanes(lanes_, lanes, t, settings, spheres_);
    for (int i = 0; i < 4; ++i) {
      if (lanes.joint[i] < 0) continue;
      SpringBone::Lanes& own = source[i].bone->lanes_[size_t(source[i].group)];
      const int l = source[i].lane;
      own.currentTail.setLane(l, lanes.currentTail.lane(i));
      own.prevTail.setLane(l, lanes.prevTail.lane(i));
    }
  }
  SpringBone::WriteRotations(lanes_, joints_);
}

}  // namespace engine
