#include "engine/springbone/SpringBone.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/math/DenormalsAsZero.h"
#include "engine/springbone/SpringBoneSet.h"

namespace engine {

namespace {

// VRM 0.x gives the last joint of a chain a tail 7 cm beyond it, along the parent-to-joint direction.
constexpr float kLeafTailLength = 0.07f;

// The shortest turn from direction `from` to direction `to` (any lengths).
glm::quat FromTo(const glm::vec3& from, const glm::vec3& to) {
  const float lf2 = glm::dot(from, from), lt2 = glm::dot(to, to);
  if (lf2 < 1e-16f || lt2 < 1e-16f) return glm::quat(1, 0, 0, 0);
  const float inverseLengths = 1.0f / std::sqrt(lf2 * lt2);
  const float d = glm::dot(from, to) * inverseLengths;  // cosine of the angle
  if (d > 0.999999f) return glm::quat(1, 0, 0, 0);
  if (d < -0.999999f) {
    const glm::vec3 a = from * (1.0f / std::sqrt(lf2));
    glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), a);
    if (glm::length(axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 1, 0), a);
    return glm::angleAxis(3.14159265f, glm::normalize(axis));
  }
  const glm::vec3 c = glm::cross(from, to) * inverseLengths;
  const glm::quat q(1 + d, c.x, c.y, c.z);
  return q * (1.0f / std::sqrt(glm::dot(q, q)));
}

// m * (p, 1) for the first three rows of a transform's matrix, the terms summed as glm's product
// sums them.
Vec3x4 PointOf(const Vec3x4 (&m)[4], const Vec3x4& p) { return (m[0] * p.x + m[1] * p.y) + (m[2] * p.z + m[3]); }

inline float MaxAbs(const glm::vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// std::max's choice among the absolute values, lane by lane.
Float4 MaxAbs(const Vec3x4& v) {
  const Float4 y = Abs(v.y), z = Abs(v.z);
  Float4 m = Abs(v.x);
  m = Select(m < y, y, m);
  return Select(m < z, z, m);
}

// The lane operations of Vec3x4 and QuatX4 on one lane, where glm sums some terms in another order.
float Dot4(const glm::quat& a, const glm::quat& b) { return (a.w * b.w + a.x * b.x) + (a.y * b.y + a.z * b.z); }

glm::vec3 PointOf(const glm::vec3 (&m)[4], const glm::vec3& p) {
  return (m[0] * p.x + m[1] * p.y) + (m[2] * p.z + m[3]);
}

}  // namespace

SpringBone::~SpringBone() { Reclaim(); }

void SpringBone::Reclaim() {
  if (heldBy_) heldBy_->Release();
}

void SpringBone::ResetJoints() {
  Reclaim();
  joints_.clear();
  lanes_.clear();
  prepared_ = false;
}

const TypeInfo& SpringBone::StaticType() {
  static const TypeInfo t = TypeBuilder<SpringBone>("SpringBone")
                                .Base<Behaviour>()
                                .Field("comment", &SpringBone::comment)
                                .Field("stiffnessForce", &SpringBone::stiffnessForce)
                                .Field("gravityPower", &SpringBone::gravityPower)
                                .Field("gravityDir", &SpringBone::gravityDir)
                                .Field("dragForce", &SpringBone::dragForce)
                                .Field("hitRadius", &SpringBone::hitRadius)
                                .Field("rootBones", &SpringBone::rootBones)
                                .Field("colliders", &SpringBone::colliders)
                                .Build();
  return t;
}

void SpringBone::Start() {
  scene().EveryLateUpdate(*this, [this] {
    if (!driven_) Step(scene().time().deltaTime());
  });
}

void SpringBone::AddJoints(Transform& t, int parent) {
  Joint j;
  j.transform = &t;
  j.parent = parent;
  j.initialLocalRotation = t.localRotation();
  glm::vec3 localTail;
  if (t.childCount() > 0) {
    localTail = t.GetChild(0)->localPosition();
  } else {
    const Transform* up = t.parent();
    const glm::vec3 delta = up ? t.position() - up->position() : glm::vec3(0, 1, 0);
    const float len = glm::length(delta);
    const glm::vec3 worldTail = t.position() + (len > 1e-8f ? delta / len : glm::vec3(0, 1, 0)) * kLeafTailLength;
    localTail = t.InverseTransformPoint(worldTail);
  }
  j.length = glm::length(localTail);
  const glm::vec3 boneAxis = j.length > 1e-8f ? localTail / j.length : glm::vec3(0, 1, 0);
  j.restAxis = j.initialLocalRotation * boneAxis;
  j.tail = t.TransformPoint(localTail);
  const int index = int(joints_.size());
  joints_.push_back(j);
  for (Transform* child : t.children()) AddJoints(*child, index);
}

bool SpringBone::NeedsPrepare() const {
  if (!prepared_ || preparedRoots_.size() != rootBones.size()) return true;
  for (size_t i = 0; i < rootBones.size(); ++i)
    if (preparedRoots_[i] != rootBones[i].get()) return true;
  // A joint destroyed since (its chain replaced under the root) ends the old set-up.
  for (const Joint& j : joints_)
    if (!j.transform) return true;
  return false;
}

void SpringBone::Prepare() {
  if (!NeedsPrepare()) return;
  Reclaim();
  joints_.clear();
  preparedRoots_.clear();
  for (const auto& root : rootBones) {
    preparedRoots_.push_back(root.get());
    if (Transform* t = root.get()) AddJoints(*t, -1);
  }
  // A root bone below another root's joint follows that joint's new pose (its transform's first
  // joint), as every other joint does.
  std::unordered_map<const Transform*, int> firstJoint;
  firstJoint.reserve(joints_.size());
  for (size_t k = 0; k < joints_.size(); ++k) firstJoint.try_emplace(joints_[k].transform.get(), int(k));
  for (Joint& j : joints_) {
    if (j.parent >= 0) continue;
    if (auto up = firstJoint.find(j.transform->parent()); up != firstJoint.end() && up->first) j.parent = up->second;
  }
  BuildLanes(joints_, lanes_);
  oneAtATime_ = std::all_of(lanes_.begin(), lanes_.end(), [](const Lanes& group) { return group.count <= 1; });
  prepared_ = true;
  static std::atomic<uint64_t> preparations{0};
  preparation_ = ++preparations;
}

// Groups the joints four at a time, level by level. A chain keeps its lane: the first child of
// every joint one depth up goes to the same lane of the group below, so that group reads its
// parents' poses as they are. The rest of a depth (roots, further children) fills groups whose
// parents are gathered lane by lane.
void SpringBone::BuildLanes(const std::vector<Joint>& joints, std::vector<Lanes>& groups) {
  groups.clear();
  const int count = int(joints.size());
  // A joint's level: how many joints of the list it hangs below. Joints of one level never depend
  // on each other, whatever their depth in the scene.
  std::vector<int> level(size_t(count), -1);
  for (int i = 0; i < count; ++i) {
    int up = i, above = 0;  // the first joint up whose level is known, and how far up it is
    while (up >= 0 && level[size_t(up)] < 0) {
      up = joints[size_t(up)].parent;
      ++above;
    }
    int at = up >= 0 ? level[size_t(up)] + above : above - 1;
    for (int j = i; j != up; j = joints[size_t(j)].parent) level[size_t(j)] = at--;
  }
  std::vector<int> order(size_t(count), 0);
  for (int i = 0; i < count; ++i) order[size_t(i)] = i;
  // How many joints hang in the longest chain from each joint down, itself included. Within a level
  // the taller ones take the first lanes, so that the chains which go on sit side by side and the
  // groups below them stay full.
  std::vector<int> height(size_t(count), 1);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return level[size_t(a)] > level[size_t(b)]; });
  for (const int j : order)
    if (const int up = joints[size_t(j)].parent; up >= 0)
      height[size_t(up)] = std::max(height[size_t(up)], height[size_t(j)] + 1);
  for (int i = 0; i < count; ++i) order[size_t(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return level[size_t(a)] != level[size_t(b)] ? level[size_t(a)] < level[size_t(b)]
                                                : height[size_t(a)] > height[size_t(b)];
  });
  std::vector<int> slot(size_t(count), -1);  // group * 4 + lane of every joint
  size_t above = 0, aboveEnd = 0;            // the groups one level up
  for (size_t begin = 0; begin < order.size();) {
    const int at = level[size_t(order[begin])];
    size_t end = begin;
    while (end < order.size() && level[size_t(order[end])] == at) ++end;
    const size_t levelGroups = groups.size();
    for (size_t g = above; g < aboveEnd; ++g) {
      Lanes group;
      group.alignedParent = int(g);
      bool any = false;
      for (int i = 0; i < 4; ++i) {
        const int parent = groups[g].joint[i];
        const int child = parent + 1;  // a joint's first child comes right after it
        if (parent < 0 || child >= count || joints[size_t(child)].parent != parent) continue;
        group.joint[i] = child;
        slot[size_t(child)] = int(groups.size()) * 4 + i;
        any = true;
      }
      if (any) groups.push_back(group);
    }
    int lane = 4;
    for (size_t k = begin; k < end; ++k) {
      const int j = order[k];
      if (slot[size_t(j)] >= 0) continue;
      if (lane == 4) {
        groups.emplace_back();
        lane = 0;
      }
      groups.back().joint[lane] = j;
      slot[size_t(j)] = int(groups.size() - 1) * 4 + lane;
      ++lane;
    }
    above = levelGroups;
    aboveEnd = groups.size();
    begin = end;
  }
  for (Lanes& group : groups) {
    group.restAxis = Vec3x4::Splat(glm::vec3(0, 1, 0));
    group.currentTail = group.prevTail = Vec3x4::Splat(glm::vec3(0));
    group.length = group.restAxisLength2 = Splat(0);
    group.initialLocalRotation = QuatX4::Splat(glm::quat(1, 0, 0, 0));
    for (int i = 0; i < 4; ++i) {
      if (group.joint[i] < 0) continue;
      const Joint& j = joints[size_t(group.joint[i])];
      group.used[i] = -1;
      group.transform[i] = j.transform.get();
      ++group.count;
      group.parentSlot[i] = j.parent >= 0 ? slot[size_t(j.parent)] : -1;
      if (j.parent >= 0) groups[size_t(slot[size_t(j.parent)] / 4)].parentOfSome = true;
      group.restAxis.setLane(i, j.restAxis);
      group.restAxisLength2[i] = glm::dot(j.restAxis, j.restAxis);
      group.length[i] = j.length;
      group.initialLocalRotation.setLane(i, j.initialLocalRotation);
      group.currentTail.setLane(i, j.tail);
      group.prevTail.setLane(i, j.tail);
    }
  }
}

void SpringBone::GatherParentPoses(const std::vector<Lanes>& groups, const Lanes& lanes, Transform* const (&t)[4],
                                   Pose4& out) {
  for (Vec3x4& c : out.column) c = Vec3x4::Splat(glm::vec3(0));
  out.column[0].x = out.column[1].y = out.column[2].z = Splat(1);
  out.rotation = QuatX4::Splat(glm::quat(1, 0, 0, 0));
  out.scale = Vec3x4::Splat(glm::vec3(1));
  for (int i = 0; i < 4; ++i) {
    if (!t[i]) continue;
    if (const int slot = lanes.parentSlot[i]; slot >= 0) {
      const Pose4& from = groups[size_t(slot / 4)].world;
      const int lane = slot % 4;
      for (int c = 0; c < 4; ++c) out.column[c].setLane(i, from.column[c].lane(lane));
      out.rotation.setLane(i, from.rotation.lane(lane));
      out.scale.setLane(i, from.scale.lane(lane));
      continue;
    }
    const Transform* parent = t[i]->parent();
    if (!parent) continue;
    const glm::mat4 m = parent->localToWorldMatrix();
    for (int c = 0; c < 4; ++c) out.column[c].setLane(i, glm::vec3(m[c]));
    out.rotation.setLane(i, parent->rotation());
    out.scale.setLane(i, parent->lossyScale());
  }
}

// One step of four joints, each lane the same arithmetic, term for term, as one joint on its own:
// the tail's inertia, stiffness and gravity, its length kept, pushed out of the spheres, then the
// turn from the rest direction to the tail. The joints' new world poses are kept for their children;
// the transforms are written once every group is done.
void SpringBone::StepLanes(const std::vector<Lanes>& groups, Lanes& lanes, Transform* const (&t)[4],
                           const Settings4& settings, std::span<const SphereX4> spheres) {
  Pose4 gathered;
  if (lanes.alignedParent < 0) GatherParentPoses(groups, lanes, t, gathered);
  const Pose4& parent = lanes.alignedParent >= 0 ? groups[size_t(lanes.alignedParent)].world : gathered;
  Vec3x4 localPosition = Vec3x4::Splat(glm::vec3(0)), localScale = Vec3x4::Splat(glm::vec3(1));
  Mask4 live = lanes.used;
  for (int i = 0; i < 4; ++i) {
    if (!t[i]) {
      live[i] = 0;
      continue;
    }
    localPosition.setLane(i, t[i]->localPosition());
    localScale.setLane(i, t[i]->localScale());
  }
  const Vec3x4 position = PointOf(parent.column, localPosition);
  const Vec3x4 scale = parent.scale * localScale;
  const Vec3x4 restAxis = parent.rotation * lanes.restAxis;
  const Float4 length = lanes.length * MaxAbs(scale);
  const auto keepLength = [&](const Vec3x4& p) {
    const Vec3x4 d = p - position;
    const Float4 l = Sqrt(Dot(d, d));
    return Select(l > 1e-8f, position + d * (length / l), position + restAxis * length);
  };
  Vec3x4 next = lanes.currentTail + (lanes.currentTail - lanes.prevTail) * settings.keep +
                restAxis * settings.stiffness + settings.gravity;
  next = keepLength(next);
  for (const SphereX4& sphere : spheres) {
    const Vec3x4 d = next - sphere.centre;
    const Float4 l2 = Dot(d, d);
    const Mask4 hit = ~(l2 > sphere.radius * sphere.radius) & live & sphere.among;
    if (!Any(hit)) continue;
    const Float4 l = Sqrt(l2);
    const Vec3x4 onSphere = Select(l > 1e-8f, d * (sphere.radius / l), Vec3x4{Splat(0), sphere.radius, Splat(0)});
    next = Select(hit, keepLength(sphere.centre + onSphere), next);
  }
  const Mask4 applied = live & IsFinite(next.x) & IsFinite(next.y) & IsFinite(next.z);
  lanes.prevTail = Select(applied, lanes.currentTail, lanes.prevTail);
  lanes.currentTail = Select(applied, next, lanes.currentTail);

  // FromTo(rest axis, tail direction), both in the parent's frame: the conjugate turns the tail's
  // direction into it whatever the quaternion's length.
  const Vec3x4 toTail = Conjugate(parent.rotation) * (next - position);
  const Float4 toLength2 = Dot(toTail, toTail);
  const Float4 inverseLengths = 1.0f / Sqrt(lanes.restAxisLength2 * toLength2);
  const Float4 cosine = Dot(lanes.restAxis, toTail) * inverseLengths;
  const Vec3x4 axis = Cross(lanes.restAxis, toTail) * inverseLengths;
  QuatX4 turn{1.0f + cosine, axis.x, axis.y, axis.z};
  turn = turn * (1.0f / Sqrt(Dot(turn, turn)));
  const Mask4 none = (lanes.restAxisLength2 < 1e-16f) | (toLength2 < 1e-16f) | (cosine > 0.999999f);
  turn = Select(none, QuatX4::Splat(glm::quat(1, 0, 0, 0)), turn);
  if (const Mask4 opposite = ~none & (cosine < -0.999999f) & applied; Any(opposite))
    for (int i = 0; i < 4; ++i)
      if (opposite[i]) turn.setLane(i, FromTo(lanes.restAxis.lane(i), toTail.lane(i)));
  QuatX4 local = turn * lanes.initialLocalRotation;
  // A joint whose step came out of range keeps its rotation; its children follow it as it is.
  if (const Mask4 kept = live & ~applied; Any(kept))
    for (int i = 0; i < 4; ++i)
      if (kept[i]) local.setLane(i, t[i]->localRotation());
  lanes.localRotation = local;
  lanes.applied = applied;
  if (!lanes.parentOfSome) return;

  // The joints' world poses, as Transform::Refresh computes them: parent * translate * rotate * scale.
  Pose4& world = lanes.world;
  world.rotation = parent.rotation * local;
  world.scale = scale;
  const Float4 qxx = local.x * local.x, qyy = local.y * local.y, qzz = local.z * local.z;
  const Float4 qxz = local.x * local.z, qxy = local.x * local.y, qyz = local.y * local.z;
  const Float4 qwx = local.w * local.x, qwy = local.w * local.y, qwz = local.w * local.z;
  const Vec3x4 basis[3] = {
      Vec3x4{1.0f - 2.0f * (qyy + qzz), 2.0f * (qxy + qwz), 2.0f * (qxz - qwy)} * localScale.x,
      Vec3x4{2.0f * (qxy - qwz), 1.0f - 2.0f * (qxx + qzz), 2.0f * (qyz + qwx)} * localScale.y,
      Vec3x4{2.0f * (qxz + qwy), 2.0f * (qyz - qwx), 1.0f - 2.0f * (qxx + qyy)} * localScale.z,
  };
  const Vec3x4(&p)[4] = parent.column;
  for (int c = 0; c < 3; ++c) world.column[c] = p[0] * basis[c].x + p[1] * basis[c].y + p[2] * basis[c].z;
  world.column[3] = p[0] * localPosition.x + p[1] * localPosition.y + p[2] * localPosition.z + p[3];
}

void SpringBone::StepOne(const std::vector<Lanes>& groups, Lanes& lanes, int i, Transform& t, const Settings4& settings,
                         std::span<const Sphere> spheres, bool written) {
  glm::vec3 column[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
  glm::quat parentRotation(1, 0, 0, 0);
  glm::vec3 parentScale(1);
  const int slot = written ? -1 : lanes.alignedParent >= 0 ? lanes.alignedParent * 4 + i : lanes.parentSlot[i];
  if (slot >= 0) {
    const Pose4& from = groups[size_t(slot / 4)].world;
    const int lane = slot % 4;
    for (int c = 0; c < 4; ++c) column[c] = from.column[c].lane(lane);
    parentRotation = from.rotation.lane(lane);
    parentScale = from.scale.lane(lane);
  } else if (const Transform* parent = t.parent()) {
    const glm::mat4 m = parent->localToWorldMatrix();
    for (int c = 0; c < 4; ++c) column[c] = glm::vec3(m[c]);
    parentRotation = parent->rotation();
    parentScale = parent->lossyScale();
  }
  const glm::vec3 localPosition = t.localPosition(), localScale = t.localScale();
  const glm::vec3 position = PointOf(column, localPosition);
  const glm::vec3 scale = parentScale * localScale;
  const glm::vec3 restAxis = parentRotation * lanes.restAxis.lane(i);
  const float length = lanes.length[i] * MaxAbs(scale);
  const auto keepLength = [&](const glm::vec3& p) {
    const glm::vec3 d = p - position;
    const float l = std::sqrt(glm::dot(d, d));
    return l > 1e-8f ? position + d * (length / l) : position + restAxis * length;
  };
  const glm::vec3 currentTail = lanes.currentTail.lane(i), prevTail = lanes.prevTail.lane(i);
  glm::vec3 next = currentTail + (currentTail - prevTail) * settings.keep[i] + restAxis * settings.stiffness[i] +
                   settings.gravity.lane(i);
  next = keepLength(next);
  for (const auto& [centre, radius] : spheres) {
    const glm::vec3 d = next - centre;
    const float l2 = glm::dot(d, d);
    if (l2 > radius * radius) continue;
    const float l = std::sqrt(l2);
    next = keepLength(centre + (l > 1e-8f ? d * (radius / l) : glm::vec3(0, radius, 0)));
  }
  glm::quat local;
  const bool applied = std::isfinite(next.x) && std::isfinite(next.y) && std::isfinite(next.z);
  if (applied) {
    lanes.prevTail.setLane(i, currentTail);
    lanes.currentTail.setLane(i, next);
    const glm::vec3 rest = lanes.restAxis.lane(i);
    const float restLength2 = lanes.restAxisLength2[i];
    const glm::vec3 toTail = glm::conjugate(parentRotation) * (next - position);
    const float toLength2 = glm::dot(toTail, toTail);
    const float inverseLengths = 1.0f / std::sqrt(restLength2 * toLength2);
    const float cosine = glm::dot(rest, toTail) * inverseLengths;
    glm::quat turn(1, 0, 0, 0);
    if (restLength2 < 1e-16f || toLength2 < 1e-16f || cosine > 0.999999f) {
    } else if (cosine < -0.999999f) {
      turn = FromTo(rest, toTail);
    } else {
      const glm::vec3 axis = glm::cross(rest, toTail) * inverseLengths;
      turn = glm::quat(1.0f + cosine, axis.x, axis.y, axis.z);
      turn = turn * (1.0f / std::sqrt(Dot4(turn, turn)));
    }
    local = turn * lanes.initialLocalRotation.lane(i);
  } else {
    local = t.localRotation();  // a joint whose step came out of range keeps its rotation
  }
  lanes.applied = Mask4{};
  if (written) {
    if (applied) t.setLocalRotation(local);
    return;
  }
  lanes.localRotation.setLane(i, local);
  lanes.applied[i] = applied ? -1 : 0;
  if (!lanes.parentOfSome) return;

  Pose4& world = lanes.world;
  world.rotation.setLane(i, parentRotation * local);
  world.scale.setLane(i, scale);
  const float qxx = local.x * local.x, qyy = local.y * local.y, qzz = local.z * local.z;
  const float qxz = local.x * local.z, qxy = local.x * local.y, qyz = local.y * local.z;
  const float qwx = local.w * local.x, qwy = local.w * local.y, qwz = local.w * local.z;
  const glm::vec3 basis[3] = {
      glm::vec3(1.0f - 2.0f * (qyy + qzz), 2.0f * (qxy + qwz), 2.0f * (qxz - qwy)) * localScale.x,
      glm::vec3(2.0f * (qxy - qwz), 1.0f - 2.0f * (qxx + qzz), 2.0f * (qyz + qwx)) * localScale.y,
      glm::vec3(2.0f * (qxz + qwy), 2.0f * (qyz - qwx), 1.0f - 2.0f * (qxx + qyy)) * localScale.z,
  };
  for (int c = 0; c < 3; ++c)
    world.column[c].setLane(i, column[0] * basis[c].x + column[1] * basis[c].y + column[2] * basis[c].z);
  world.column[3].setLane(
      i, column[0] * localPosition.x + column[1] * localPosition.y + column[2] * localPosition.z + column[3]);
}

SpringBone::PlacedCollider SpringBone::Place(const SpringBoneCollider& collider) {
  const Transform& t = collider.transform();
  return {&collider, collider.isActiveAndEnabled(), t.localToWorldMatrix(), MaxAbs(t.lossyScale())};
}

bool SpringBone::BeginStep(float dt, std::span<const PlacedCollider> placed) {
  if (!prepared_ || !std::isfinite(dt) || dt < 0) return false;
  // The collider spheres in world space, once per step rather than once per joint (the list keeps
  // its capacity, so a step allocates nothing once it has seen the largest set).
  spheres_.clear();
  for (const auto& ref : colliders) {
    const SpringBoneCollider* group = ref.get();
    if (!group) continue;
    const auto known =
        std::find_if(placed.begin(), placed.end(), [&](const PlacedCollider& p) { return p.collider == group; });
    const PlacedCollider at = known != placed.end() ? *known : Place(*group);
    if (!at.active) continue;
    for (const auto& sphere : group->colliders)
      spheres_.push_back({glm::vec3(at.world * glm::vec4(sphere.offset, 1)), sphere.radius * at.scale + hitRadius});
  }
  sphereLanes_.clear();
  for (const Sphere& s : spheres_)
    sphereLanes_.push_back({Vec3x4::Splat(s.centre), Splat(s.radius), Mask4{-1, -1, -1, -1}});
  settings_.keep = Splat(1.0f - dragForce);
  settings_.stiffness = Splat(stiffnessForce * dt);
  settings_.gravity = Vec3x4::Splat(gravityDir * gravityPower * dt);
  return true;
}

void SpringBone::WriteRotations(const std::vector<Lanes>& groups, const std::vector<Joint>& joints) {
  for (const Lanes& lanes : groups)
    for (int i = 0; i < 4; ++i)
      if (lanes.applied[i]) joints[size_t(lanes.joint[i])].transform->setLocalRotation(lanes.localRotation.lane(i));
}

void SpringBone::ForceDynamics(GameObject& root, int iterations, float dt) {
  const auto bones = root.GetComponentsInChildren<SpringBone>(false);
  for (int i = 0; i < iterations; ++i) {
    for (SpringBone* bone : bones)
      if (bone->enabled()) bone->Prepare();
    for (SpringBone* bone : bones)
      if (bone->enabled()) bone->Advance(dt);
  }
}

void SpringBone::Advance(float dt) {
  Reclaim();
  // A chain of small turns makes subnormal intermediate products, each one a slow path on x86.
  const DenormalsAsZero flush;
  if (!BeginStep(dt)) return;
  if (oneAtATime_) {
    // Each joint writes its rotation as it goes, for the next one to read from the transforms.
    for (Lanes& lanes : lanes_) {
      int i = 0;
      while (i < 3 && lanes.joint[i] < 0) ++i;
      if (Transform* t = lanes.joint[i] >= 0 ? joints_[size_t(lanes.joint[i])].transform.get() : nullptr)
        StepOne(lanes_, lanes, i, *t, settings_, spheres_, true);
    }
    return;
  }
  for (Lanes& lanes : lanes_) {
    Transform* t[4];
    int live = -1, count = 0;
    for (int i = 0; i < 4; ++i) {
      t[i] = lanes.joint[i] >= 0 ? joints_[size_t(lanes.joint[i])].transform.get() : nullptr;
      if (t[i]) {
        live = i;
        ++count;
      }
    }
    if (count == 1)
      StepOne(lanes_, lanes, live, *t[live], settings_, spheres_);
    else
      StepLanes(lanes_, lanes, t, settings_, sphereLanes_);
  }
  WriteRotations(lanes_, joints_);
}

}  // namespace engine
