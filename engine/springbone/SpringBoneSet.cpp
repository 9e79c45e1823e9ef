#include "engine/springbone/SpringBoneSet.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/math/DenormalsAsZero.h"

namespace engine {

bool SpringBoneSet::Rebuild(std::span<SpringBone* const> bones) {
  for (SpringBone* bone : bones) bone->Reclaim();  // from another set
  joints_.clear();
  lanes_.clear();
  sources_.clear();
  // Every collider group once, and each bone's list as indices into them.
  colliders_.clear();
  boneColliders_.clear();
  std::vector<size_t> collidersBegin;
  for (SpringBone* bone : bones) {
    collidersBegin.push_back(boneColliders_.size());
    for (const auto& ref : bone->colliders) {
      const SpringBoneCollider* c = ref.get();
      int index = -1;
      for (size_t k = 0; c && k < colliders_.size() && index < 0; ++k)
        if (colliders_[k].at == c) index = int(k);
      if (c && index < 0) {
        index = int(colliders_.size());
        const size_t first = colliders_.empty() ? 0 : colliders_.back().first + colliders_.back().count;
        colliders_.push_back({c, c->colliders.size(), first});
      }
      boneColliders_.push_back(index);
    }
  }
  collidersBegin.push_back(boneColliders_.size());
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
  laneBone_.assign(lanes_.size() * 4, -1);
  for (size_t g = 0; g < lanes_.size(); ++g)
    for (int i = 0; i < 4; ++i)
      if (const int j = lanes_[g].joint[i]; j >= 0) {
        const int slot = slotInBone[size_t(j)];
        const int b = owner[size_t(j)].first;
        sources_[g * 4 + size_t(i)] = {bones[size_t(b)], slot / 4, slot % 4};
        laneBone_[g * 4 + size_t(i)] = b;
        // The motion so far, which the lanes keep from now on.
        const SpringBone::Lanes& own = bones[size_t(b)]->lanes_[size_t(slot / 4)];
        lanes_[g].currentTail.setLane(i, own.currentTail.lane(slot % 4));
        lanes_[g].prevTail.setLane(i, own.prevTail.lane(slot % 4));
      }
  laneSettings_.assign(lanes_.size(), LaneSettings{});
  settings_.assign(bones.size(), Settings{});
  for (size_t b = 0; b < bones.size(); ++b) SetLanes(b, SettingsOf(*bones[b]));
  // Each group's spheres: every lane meets its own bone's in their order, and a sphere that lanes
  // meet at the same point of their order is one step for all of them.
  steps_.clear();
  stepsBegin_.assign(1, 0);
  for (size_t g = 0; g < lanes_.size(); ++g) {
    std::span<const int> list[4];
    size_t at[4] = {}, sphere[4] = {};
    for (int i = 0; i < 4; ++i)
      if (const int b = laneBone_[g * 4 + size_t(i)]; b >= 0)
        list[i] = std::span(boneColliders_)
                      .subspan(collidersBegin[size_t(b)], collidersBegin[size_t(b) + 1] - collidersBegin[size_t(b)]);
    // Lane i's next sphere, or false when it has met them all.
    const auto next = [&](int i, size_t& out) {
      while (at[i] < list[i].size() && (list[i][at[i]] < 0 || sphere[i] >= colliders_[size_t(list[i][at[i]])].count)) {
        ++at[i];
        sphere[i] = 0;
      }
      if (at[i] == list[i].size()) return false;
      out = colliders_[size_t(list[i][at[i]])].first + sphere[i];
      return true;
    };
    for (;;) {
      size_t head[4];
      bool has[4];
      for (int i = 0; i < 4; ++i) has[i] = next(i, head[i]);
      // The sphere most lanes meet next.
      int best = -1, bestCount = 0;
      for (int i = 0; i < 4; ++i) {
        if (!has[i]) continue;
        int n = 0;
        for (int k = 0; k < 4; ++k) n += has[k] && head[k] == head[i] ? 1 : 0;
        if (n > bestCount) {
          best = i;
          bestCount = n;
        }
      }
      if (best < 0) break;
      SphereStep step{head[best], size_t(list[best][at[best]]), Mask4{}};
      for (int i = 0; i < 4; ++i)
        if (has[i] && head[i] == head[best]) {
          step.among[i] = -1;
          ++sphere[i];
        }
      steps_.push_back(step);
    }
    stepsBegin_.push_back(steps_.size());
  }
  spheres_.assign(colliders_.empty() ? 0 : colliders_.back().first + colliders_.back().count, PlacedSphere{});
  active_.assign(colliders_.size(), 0);
  sphereLanes_.clear();
  sphereLanes_.reserve(steps_.size());
  oneSpheres_.clear();
  oneSpheres_.reserve(steps_.size());
  held_.assign(bones.begin(), bones.end());
  for (SpringBone* bone : held_) bone->heldBy_ = this;
  return true;
}

bool SpringBoneSet::Matches(std::span<SpringBone* const> bones) const {
  if (key_.size() != bones.size()) return false;
  size_t k = 0;
  for (size_t b = 0; b < bones.size(); ++b) {
    if (!(key_[b] == Key{bones[b], bones[b]->preparation_, bones[b]->colliders.size()})) return false;
    for (const auto& ref : bones[b]->colliders) {
      const SpringBoneCollider* c = ref.get();
      const int index = boneColliders_[k++];
      if (index < 0 ? c != nullptr
                    : c != colliders_[size_t(index)].at || c->colliders.size() != colliders_[size_t(index)].count)
        return false;
    }
  }
  return true;
}

void SpringBoneSet::SetLanes(size_t b, const Settings& settings) {
  settings_[b] = settings;
  for (size_t g = 0; g < lanes_.size(); ++g)
    for (int i = 0; i < 4; ++i)
      if (laneBone_[g * 4 + size_t(i)] == int(b)) {
        LaneSettings& lanes = laneSettings_[g];
        lanes.keep[i] = 1.0f - settings.dragForce;
        lanes.stiffnessForce[i] = settings.stiffnessForce;
        lanes.hitRadius[i] = settings.hitRadius;
        lanes.gravity.setLane(i, settings.gravityDir * settings.gravityPower);
      }
}

void SpringBoneSet::Release() {
  for (size_t g = 0; g < lanes_.size() && !held_.empty(); ++g)
    for (int i = 0; i < 4; ++i)
      if (const Source& source = sources_[g * 4 + size_t(i)]; source.bone) {
        SpringBone::Lanes& own = source.bone->lanes_[size_t(source.group)];
        own.currentTail.setLane(source.lane, lanes_[g].currentTail.lane(i));
        own.prevTail.setLane(source.lane, lanes_[g].prevTail.lane(i));
      }
  for (SpringBone* bone : held_) bone->heldBy_ = nullptr;
  held_.clear();
  key_.clear();
  shared_ = false;
}

void SpringBoneSet::Step(std::span<SpringBone* const> bones, float dt) {
  // A bone finds its joints in the pose the bones before it left: that frame is stepped one bone
  // after another, and the next one makes the shared layout.
  bool preparing = false;
  for (SpringBone* bone : bones) preparing = preparing || bone->NeedsPrepare();
  if (preparing) {
    Release();
    for (SpringBone* bone : bones) bone->Step(dt);
    return;
  }
  if (!Matches(bones)) {
    Release();
    for (SpringBone* bone : bones) key_.push_back({bone, bone->preparation_, bone->colliders.size()});
    shared_ = Rebuild(bones);
  }
  if (!shared_) {
    for (SpringBone* bone : bones) bone->Advance(dt);
    return;
  }
  if (!std::isfinite(dt) || dt < 0) return;
  for (size_t b = 0; b < bones.size(); ++b)
    if (const Settings s = SettingsOf(*bones[b]); !(s == settings_[b])) SetLanes(b, s);
  const DenormalsAsZero flush;
  // Every collider group placed once for all the bones (the list matched the bones' own, so each
  // is still there).
  for (size_t c = 0; c < colliders_.size(); ++c) {
    const SpringBone::PlacedCollider at = SpringBone::Place(*colliders_[c].at);
    active_[c] = at.active ? 1 : 0;
    if (!at.active) continue;
    const auto& list = colliders_[c].at->colliders;
    for (size_t k = 0; k < list.size(); ++k)
      spheres_[colliders_[c].first + k] = {glm::vec3(at.world * glm::vec4(list[k].offset, 1)),
                                           list[k].radius * at.scale};
  }
  const Float4 dt4 = Splat(dt);
  for (size_t g = 0; g < lanes_.size(); ++g) {
    const LaneSettings& own = laneSettings_[g];
    const SpringBone::Settings4 settings{own.keep, own.stiffnessForce * dt4, own.gravity * dt4};
    SpringBone::Lanes& lanes = lanes_[g];
    if (lanes.count == 1) {
      // One joint: its spheres in its order, stepped one float at a time.
      int i = 0;
      while (lanes.joint[i] < 0) ++i;
      oneSpheres_.clear();
      for (size_t k = stepsBegin_[g]; k < stepsBegin_[g + 1]; ++k)
        if (const SphereStep& step = steps_[k]; active_[step.collider] && step.among[i]) {
          const PlacedSphere& sphere = spheres_[step.sphere];
          oneSpheres_.push_back({sphere.centre, sphere.radius + own.hitRadius[i]});
        }
      SpringBone::StepOne(lanes_, lanes, i, *lanes.transform[i], settings, oneSpheres_);
      continue;
    }
    sphereLanes_.clear();
    for (size_t k = stepsBegin_[g]; k < stepsBegin_[g + 1]; ++k) {
      const SphereStep& step = steps_[k];
      if (!active_[step.collider]) continue;
      const PlacedSphere& sphere = spheres_[step.sphere];
      sphereLanes_.push_back({Vec3x4::Splat(sphere.centre), Splat(sphere.radius) + own.hitRadius, step.among});
    }
    SpringBone::StepLanes(lanes_, lanes, lanes.transform, settings, sphereLanes_);
  }
  SpringBone::WriteRotations(lanes_, joints_);
}

}  // namespace engine
