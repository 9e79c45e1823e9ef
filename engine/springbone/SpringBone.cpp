#include "engine/springbone/SpringBone.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {

// VRM 0.x gives the last joint of a chain a tail 7 cm beyond it, along the parent-to-joint direction.
constexpr float kLeafTailLength = 0.07f;

glm::quat FromTo(const glm::vec3& from, const glm::vec3& to) {
  const float lf = glm::length(from), lt = glm::length(to);
  if (lf < 1e-8f || lt < 1e-8f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 a = from / lf, b = to / lt;
  const float d = glm::dot(a, b);
  if (d > 0.999999f) return glm::quat(1, 0, 0, 0);
  if (d < -0.999999f) {
    glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), a);
    if (glm::length(axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 1, 0), a);
    return glm::angleAxis(3.14159265f, glm::normalize(axis));
  }
  const glm::vec3 c = glm::cross(a, b);
  return glm::normalize(glm::quat(1 + d, c.x, c.y, c.z));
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
  j.boneAxis = j.length > 1e-8f ? localTail / j.length : glm::vec3(0, 1, 0);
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
  prepared_ = true;
}

void SpringBone::Advance(float dt) {
  if (!prepared_ || !std::isfinite(dt) || dt < 0) return;
  const glm::vec3 gravity = gravityDir * gravityPower * dt;
  const float stiffness = stiffnessForce * dt;
  for (Joint& j : joints_) {
    Transform* t = j.transform.get();
    if (!t) continue;
    const Transform* parent = t->parent();
    const glm::quat parentRotation = parent ? parent->rotation() : glm::quat(1, 0, 0, 0);
    const glm::quat rest = parentRotation * j.initialLocalRotation;
    const glm::vec3 position = t->position();
    const float length = j.length * MaxAbs(t->lossyScale());
    glm::vec3 next = j.currentTail + (j.currentTail - j.prevTail) * (1.0f - dragForce) + rest * j.boneAxis * stiffness + gravity;
    auto keepLength = [&](const glm::vec3& p) {
      const glm::vec3 d = p - position;
      const float l = glm::length(d);
      return l > 1e-8f ? position + d / l * length : position + rest * j.boneAxis * length;
    };
    next = keepLength(next);
    for (const auto& ref : colliders) {
      const SpringBoneCollider* group = ref.get();
      if (!group || !group->isActiveAndEnabled()) continue;
      const Transform& ct = group->transform();
      const float scale = MaxAbs(ct.lossyScale());
      for (const auto& sphere : group->colliders) {
        const glm::vec3 centre = ct.TransformPoint(sphere.offset);
        const float r = sphere.radius * scale + hitRadius;
        const glm::vec3 d = next - centre;
        const float l2 = glm::dot(d, d);
        if (l2 > r * r) continue;
        const float l = std::sqrt(l2);
        next = keepLength(centre + (l > 1e-8f ? d / l : glm::vec3(0, 1, 0)) * r);
      }
    }
    if (!std::isfinite(next.x) || !std::isfinite(next.y) || !std::isfinite(next.z)) continue;
    j.prevTail = j.currentTail;
    j.currentTail = next;
    t->setRotation(FromTo(rest * j.boneAxis, next - position) * rest);
  }
}

}  // namespace engine
