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

glm::quat Positive(const glm::quat& q) { return q.w < 0 ? -q : q; }

glm::quat Shortest(glm::quat q) {
  q = glm::normalize(q);
  return q.w < 0 ? -q : q;
}

// Angle (degrees) and a fraction of a rotation, on its own axis.
float AngleOf(const glm::quat& q) { return 2.0f * std::acos(std::clamp(Shortest(q).w, -1.0f, 1.0f)) * kDegrees; }
glm::quat Part(const glm::quat& q, float t) { return glm::slerp(glm::quat(1, 0, 0, 0), Shortest(q), t); }
// The same for the small steps of the descent, where normalised linear blending is close enough.
glm::quat SmallPart(const glm::quat& q, float t) {
  const glm::quat s = Shortest(q);
  return glm::normalize(glm::quat(1 - t + t * s.w, t * s.x, t * s.y, t * s.z));
}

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
  Transform* hips = hips_.get();
  if ((wp <= 0 && wr <= 0) || !target || !hips || !head_.get() || bones_.empty()) return;
  for (const SpineBone& b : bones_)
    if (!b.transform.get()) return;
  const glm::vec3 targetPosition = target->position();
  const glm::quat targetRotation = target->rotation();
  if (!Finite(targetPosition) || !Finite(targetRotation)) return;

  // The chain's world pose, read once: index 0 is the hips (fixed), i + 1 is bones_[i]. The passes
  // below turn it in these arrays and write each bone's local rotation once at the end.
  const size_t n = bones_.size();
  pose_.Resize(n + 1);
  pose_.position[0] = hips->position();
  pose_.rotation[0] = hips->rotation();
  for (size_t i = 0; i < n; ++i) {
    Transform& t = *bones_[i].transform;
    animated_[i] = t.localRotation();
    pose_.position[i + 1] = t.position();
    pose_.rotation[i + 1] = t.rotation();
  }
  solved_ = true;
  const glm::quat headRotation = pose_.rotation[n];
  const glm::vec3 headPosition = pose_.position[n];

  // Turns bone k (1..n) by the world rotation `q` about its own joint, within its limit; the bones
  // above it follow.
  auto turn = [&](size_t k, const glm::quat& q) {
    // Unit quaternions throughout (conjugates for inverses); normalised once per turn.
    const glm::quat parent = pose_.rotation[k - 1];
    glm::quat local = glm::normalize(glm::conjugate(parent) * (q * pose_.rotation[k]));
    const glm::quat deviation = Positive(glm::conjugate(animated_[k - 1]) * local);
    const float limit = std::max(0.0f, bones_[k - 1].maxAngle);
    if (deviation.w < std::cos(limit * 0.5f / kDegrees)) {
      const float angle = AngleOf(deviation);
      local = glm::normalize(animated_[k - 1] * Part(deviation, limit / angle));
    }
    const glm::quat applied = glm::normalize((parent * local) * glm::conjugate(pose_.rotation[k]));
    const glm::vec3 pivot = pose_.position[k];
    for (size_t j = k; j <= n; ++j) {
      pose_.rotation[j] = applied * pose_.rotation[j];
      if (j > k) pose_.position[j] = pivot + applied * (pose_.position[j] - pivot);
    }
  };

  // 1. The head's turn, blended from the animated rotation, shared out along the spine.
  const glm::quat share = Part(targetRotation * glm::inverse(headRotation), wr);
  const glm::quat wanted = glm::normalize(share * headRotation);
  for (size_t k = 1; k < n; ++k) turn(k, Part(share, std::clamp(bones_[k - 1].rotationShare, 0.0f, 1.0f)));

  // 2. The head's position, by cyclic coordinate descent from the neck down.
  const glm::vec3 goal = headPosition + (targetPosition - headPosition) * wp;
  const float stiffness = std::isfinite(bodyRotStiffness) ? std::clamp(bodyRotStiffness, 0.0f, 1.0f) : 0.0f;
  const size_t spineCount = n - 1;
  float miss = glm::length(pose_.position[n] - goal);
  for (int iteration = 0; iteration < iterations && wp > 0 && miss >= tolerance; ++iteration) {
    for (size_t k = spineCount; k >= 1; --k) {
      float w = std::clamp(bones_[k - 1].weight, 0.0f, 1.0f);
      if (k - 1 < spineCount / 2) w *= 1.0f - 0.5f * stiffness;  // the lower spine resists
      // Later passes take more of the remaining error, so the descent converges in few passes while
      // the first ones decide how the bend is shared.
      w += (1 - w) * static_cast<float>(iteration) / static_cast<float>(iterations);
      if (w > 0) turn(k, SmallPart(FromTo(pose_.position[n] - pose_.position[k], goal - pose_.position[k]), w));
    }
    const float now = glm::length(pose_.position[n] - goal);
    if (miss - now < tolerance * 0.01f) break;  // no more progress: out of reach or at a limit
    miss = now;
  }

  // 3. The head takes the blended rotation.
  turn(n, glm::normalize(wanted * glm::inverse(pose_.rotation[n])));

  for (size_t k = 1; k <= n; ++k)
    bones_[k - 1].transform->setLocalRotation(Shortest(glm::inverse(pose_.rotation[k - 1]) * pose_.rotation[k]));
}

void FullBodyIK::FixTransforms() {
  if (!solved_) return;
  solved_ = false;
  for (size_t i = 0; i < bones_.size() && i < rest_.size(); ++i)
    if (Transform* t = bones_[i].transform.get()) t->setLocalRotation(rest_[i]);
}

}  // namespace engine
