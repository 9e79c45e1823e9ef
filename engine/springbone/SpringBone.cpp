#include "engine/springbone/SpringBone.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/math/DenormalsAsZero.h"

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

// m * (p, 1) for a transform's matrix, the terms summed as glm's product sums them.
glm::vec3 PointOf(const glm::mat4& m, const glm::vec3& p) {
  return (glm::vec3(m[0]) * p.x + glm::vec3(m[1]) * p.y) + (glm::vec3(m[2]) * p.z + glm::vec3(m[3]));
}

float MaxAbs(const glm::vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

}  // namespace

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

void SpringBone::AddJoints(Transform& t) {
  Joint j;
  j.transform = &t;
  for (const Transform* up = t.parent(); up; up = up->parent()) ++j.depth;
  j.initialLocalRotation = t.localRotation();
  glm::vec3 localTail;
  if (t.childCount() > 0) {
    localTail = t.GetChild(0)->localPosition();
  } else {
    const Transform* parent = t.parent();
    const glm::vec3 delta = parent ? t.position() - parent->position() : glm::vec3(0, 1, 0);
    const float len = glm::length(delta);
    const glm::vec3 worldTail = t.position() + (len > 1e-8f ? delta / len : glm::vec3(0, 1, 0)) * kLeafTailLength;
    localTail = t.InverseTransformPoint(worldTail);
  }
  j.length = glm::length(localTail);
  const glm::vec3 boneAxis = j.length > 1e-8f ? localTail / j.length : glm::vec3(0, 1, 0);
  j.restAxis = j.initialLocalRotation * boneAxis;
  j.currentTail = j.prevTail = t.TransformPoint(localTail);
  joints_.push_back(j);
  for (Transform* child : t.children()) AddJoints(*child);
}

void SpringBone::Prepare() {
  bool same = prepared_ && preparedRoots_.size() == rootBones.size();
  for (size_t i = 0; same && i < rootBones.size(); ++i) same = preparedRoots_[i] == rootBones[i].get();
  if (same) {
    // A joint destroyed since (its chain replaced under the root) ends the old set-up.
    for (const Joint& j : joints_)
      if (!j.transform) {
        same = false;
        break;
      }
  }
  if (same) return;
  joints_.clear();
  preparedRoots_.clear();
  for (const auto& root : rootBones) {
    preparedRoots_.push_back(root.get());
    if (Transform* t = root.get()) AddJoints(*t);
  }
  // Shallowest first: every joint still follows its parent, and the joints next to each other in
  // the list belong to different chains, so the processor overlaps their (independent) arithmetic
  // instead of waiting on one chain's. The chains do not see each other, so the order between
  // them changes nothing.
  std::stable_sort(joints_.begin(), joints_.end(), [](const Joint& a, const Joint& b) { return a.depth < b.depth; });
  prepared_ = true;
}

void SpringBone::Advance(float dt) {
  if (!prepared_ || !std::isfinite(dt) || dt < 0) return;
  // A chain of small turns makes subnormal intermediate products, each one a slow path on x86.
  const DenormalsAsZero flush;
  // The collider spheres in world space, once per step rather than once per joint (the list keeps
  // its capacity, so a step allocates nothing once it has seen the largest set).
  spheres_.clear();
  for (const auto& ref : colliders) {
    const SpringBoneCollider* group = ref.get();
    if (!group || !group->isActiveAndEnabled()) continue;
    const Transform& ct = group->transform();
    const glm::mat4 world = ct.localToWorldMatrix();
    const float scale = MaxAbs(ct.lossyScale());
    for (const auto& sphere : group->colliders)
      spheres_.push_back({glm::vec3(world * glm::vec4(sphere.offset, 1)), sphere.radius * scale + hitRadius});
  }
  const glm::vec3 gravity = gravityDir * gravityPower * dt;
  const float stiffness = stiffnessForce * dt;
  for (Joint& j : joints_) {
    Transform* t = j.transform.get();
    if (!t) continue;
    // The joint's world pose from its parent's (just moved when the parent is the joint before):
    // the same values as the joint's own world reads, without refreshing the joint's cache.
    const Transform* parent = t->parent();
    glm::quat parentRotation(1, 0, 0, 0);
    glm::vec3 position = t->localPosition(), scale = t->localScale();
    if (parent) {
      parentRotation = parent->rotation();
      position = PointOf(parent->localToWorldMatrix(), position);
      scale = parent->lossyScale() * scale;
    }
    const glm::vec3 restAxis = parentRotation * j.restAxis;
    const float length = j.length * MaxAbs(scale);
    glm::vec3 next = j.currentTail + (j.currentTail - j.prevTail) * (1.0f - dragForce) + restAxis * stiffness + gravity;
    auto keepLength = [&](const glm::vec3& p) {
      const glm::vec3 d = p - position;
      const float l = glm::length(d);
      return l > 1e-8f ? position + d * (length / l) : position + restAxis * length;
    };
    next = keepLength(next);
    for (const Sphere& sphere : spheres_) {
      const glm::vec3 d = next - sphere.centre;
      const float l2 = glm::dot(d, d);
      if (l2 > sphere.radius * sphere.radius) continue;
      const float l = std::sqrt(l2);
      next = keepLength(sphere.centre + (l > 1e-8f ? d * (sphere.radius / l) : glm::vec3(0, sphere.radius, 0)));
    }
    if (!std::isfinite(next.x) || !std::isfinite(next.y) || !std::isfinite(next.z)) continue;
    j.prevTail = j.currentTail;
    j.currentTail = next;
    // The turn from the rest direction to the tail, worked out in the parent's frame: the conjugate
    // turns the tail's direction into it whatever the quaternion's length, and FromTo needs no more.
    const glm::vec3 toTail = glm::conjugate(parentRotation) * (next - position);
    const glm::quat local = FromTo(j.restAxis, toTail) * j.initialLocalRotation;
    t->setLocalRotation(local);
  }
}

}  // namespace engine
