#include "engine/ik/FullBodyIK.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/text/Text.h"

namespace engine {

namespace {

constexpr float kDegrees = 57.29577951f;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const glm::quat& q) { return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }

glm::quat Shortest(glm::quat q) {
  q = glm::normalize(q);
  return q.w < 0 ? -q : q;
}

// Angle (degrees) and a fraction of a rotation, on its own axis.
float AngleOf(const glm::quat& q) { return 2.0f * std::acos(std::clamp(Shortest(q).w, -1.0f, 1.0f)) * kDegrees; }
glm::quat Part(const glm::quat& q, float t) { return glm::slerp(glm::quat(1, 0, 0, 0), Shortest(q), t); }

glm::quat FromTo(const glm::vec3& from, const glm::vec3& to) {
  const float lf = glm::length(from), lt = glm::length(to);
  if (lf < 1e-7f || lt < 1e-7f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 a = from / lf, b = to / lt;
  const float d = glm::dot(a, b);
  if (d > 0.9999999f) return glm::quat(1, 0, 0, 0);
  if (d < -0.9999f) return glm::quat(1, 0, 0, 0);  // straight behind: no preferred way round
  const glm::vec3 c = glm::cross(a, b);
  return glm::normalize(glm::quat(1 + d, c.x, c.y, c.z));
}

// Keeps `t` within `maxAngle` degrees of its animated local rotation.
void Limit(Transform& t, const glm::quat& animated, float maxAngle) {
  const glm::quat deviation = Shortest(glm::inverse(animated) * t.localRotation());
  const float angle = AngleOf(deviation);
  if (angle <= maxAngle) return;
  t.setLocalRotation(glm::normalize(animated * Part(deviation, std::max(0.0f, maxAngle) / angle)));
}

Transform* FindNamed(Transform& t, std::string_view name) {
  if (text::EqualsIgnoreCase(t.gameObject().name(), name)) return &t;
  for (Transform* c : t.children())
    if (Transform* found = FindNamed(*c, name)) return found;
  return nullptr;
}

}  // namespace

bool FullBodyIK::DetectBones() {
  Transform* hips = FindNamed(transform(), "hips");
  Transform* head = hips ? FindNamed(*hips, "head") : nullptr;
  if (hips && head && SetBones(*hips, *head)) return true;
  bones_.clear();
  hips_ = nullptr;
  head_ = nullptr;
  return false;
}

bool FullBodyIK::SetBones(Transform& hips, Transform& head) {
  if (&head == &hips || !head.IsChildOf(hips)) return false;
  std::vector<Transform*> chain;
  for (Transform* t = &head; t && t != &hips; t = t->parent()) chain.insert(chain.begin(), t);
  hips_ = &hips;
  head_ = &head;
  bones_.clear();
  // The neck (just below the head) turns most; the spine bones share the rest, stiffer near the hips.
  const size_t spineCount = chain.size() - 1;
  for (size_t i = 0; i < chain.size(); ++i) {
    SpineBone b;
    b.transform = chain[i];
    if (i + 1 == chain.size()) {
      b.weight = 0;  // the head only turns (step 3)
      b.maxAngle = 80;
    } else if (i + 1 == spineCount && spineCount > 1) {
      b.weight = 1;
      b.maxAngle = 40;
      b.rotationShare = 0.25f;
    } else {
      const float height = spineCount > 1 ? static_cast<float>(i) / static_cast<float>(spineCount - 1) : 1.0f;
      b.weight = 0.4f + 0.4f * height;
      b.maxAngle = 20;
      b.rotationShare = spineCount > 1 ? 0.35f / static_cast<float>(spineCount - 1) : 0.5f;
    }
    bones_.push_back(b);
  }
  animated_.assign(bones_.size(), glm::quat(1, 0, 0, 0));
  rest_.clear();
  for (const SpineBone& b : bones_) rest_.push_back(b.transform->localRotation());
  solved_ = false;
  return true;
}

void FullBodyIK::Solve() {
  if (!isActiveAndEnabled()) return;
  const float overall = std::isfinite(positionWeight) ? std::clamp(positionWeight, 0.0f, 1.0f) : 0.0f;
  const float wp = overall * (std::isfinite(headPositionWeight) ? std::clamp(headPositionWeight, 0.0f, 1.0f) : 0.0f);
  const float wr = overall * (std::isfinite(headRotationWeight) ? std::clamp(headRotationWeight, 0.0f, 1.0f) : 0.0f);
  Transform* target = headTarget.get();
  Transform* head = head_.get();
  if ((wp <= 0 && wr <= 0) || !target || !head || !hips_.get() || bones_.empty()) return;
  for (const SpineBone& b : bones_)
    if (!b.transform.get()) return;
  const glm::vec3 targetPosition = target->position();
  const glm::quat targetRotation = target->rotation();
  if (!Finite(targetPosition) || !Finite(targetRotation)) return;

  for (size_t i = 0; i < bones_.size(); ++i) animated_[i] = bones_[i].transform->localRotation();
  solved_ = true;
  const glm::vec3 headPosition = head->position();
  const glm::quat headRotation = head->rotation();
  const size_t spineCount = bones_.size() - 1;

  // 1. The head's turn, blended from the animated rotation, shared out along the spine.
  const glm::quat turn = Part(targetRotation * glm::inverse(headRotation), wr);
  const glm::quat wanted = glm::normalize(turn * headRotation);
  for (size_t i = 0; i < spineCount; ++i) {
    Transform& t = *bones_[i].transform;
    t.setRotation(glm::normalize(Part(turn, std::clamp(bones_[i].rotationShare, 0.0f, 1.0f)) * t.rotation()));
    Limit(t, animated_[i], bones_[i].maxAngle);
  }

  // 2. The head's position, by cyclic coordinate descent from the neck down.
  const glm::vec3 goal = headPosition + (targetPosition - headPosition) * wp;
  const float stiffness = std::isfinite(bodyRotStiffness) ? std::clamp(bodyRotStiffness, 0.0f, 1.0f) : 0.0f;
  for (int iteration = 0; iteration < iterations && wp > 0; ++iteration) {
    for (size_t k = spineCount; k-- > 0;) {
      Transform& t = *bones_[k].transform;
      float w = std::clamp(bones_[k].weight, 0.0f, 1.0f);
      if (k < spineCount / 2) w *= 1.0f - 0.5f * stiffness;  // the lower spine resists
      if (w <= 0) continue;
      const glm::vec3 pivot = t.position();
      t.setRotation(glm::normalize(Part(FromTo(head->position() - pivot, goal - pivot), w) * t.rotation()));
      Limit(t, animated_[k], bones_[k].maxAngle);
    }
    if (glm::length(head->position() - goal) < tolerance) break;
  }

  // 3. The head takes the blended rotation.
  head->setRotation(wanted);
  Limit(*head, animated_[spineCount], bones_[spineCount].maxAngle);
}

void FullBodyIK::FixTransforms() {
  if (!solved_) return;
  solved_ = false;
  for (size_t i = 0; i < bones_.size() && i < rest_.size(); ++i)
    if (Transform* t = bones_[i].transform.get()) t->setLocalRotation(rest_[i]);
}

}  // namespace engine
