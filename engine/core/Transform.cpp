/*
 * Keeps the tree of transforms and derives world poses from local ones. World setters convert
 * their value into the parent's space and go through the local setters, which mark the subtree
 * dirty; the next world read refreshes the cache from the topmost dirty ancestor down.
 * Re-parenting also keeps the scene's root list in step, since an object without a parent is
 * listed there instead of among a parent's children.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/math/Euler.h"

namespace engine {

glm::vec3 Transform::localEulerAngles() const { return EulerFromQuat(localRotation_); }
void Transform::setLocalEulerAngles(const glm::vec3& degrees) { setLocalRotation(QuatFromEuler(degrees)); }

// translate(p) * rotate(q) * scale(s), built directly: the terms the products would add are zeros.
glm::mat4 Transform::localMatrix() const {
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  // Scale acts before rotation, so each rotation column is multiplied by its own axis' scale; the
  // position is the last column, untouched by either.
  return glm::mat4(glm::vec4(r[0], 0) * localScale_.x, glm::vec4(r[1], 0) * localScale_.y,
                   glm::vec4(r[2], 0) * localScale_.z, glm::vec4(localPosition_, 1));
}

namespace {

// parent * local for matrices whose last row is 0 0 0 1 (every transform's): the same sums, in the
// same order, as the full product, less the terms that add zeros.
glm::mat4 AffineProduct(const glm::mat4& p, const glm::mat4& l) {
  glm::mat4 out;
  for (int i = 0; i < 3; ++i) out[i] = p[0] * l[i][0] + p[1] * l[i][1] + p[2] * l[i][2];
  out[3] = p[0] * l[3][0] + p[1] * l[3][1] + p[2] * l[3][2] + p[3];
  return out;
}

}  // namespace

void Transform::Refresh() const {
  // Recomputes the dirty ancestors first (their own parents before them), then this one.
  if (parent_ && parent_->dirty_) parent_->Refresh();
  if (parent_) {
    const World& p = parent_->world_;
    world_.matrix = AffineProduct(p.matrix, localMatrix());
    // Rotation and scale are combined apart from the matrix, so the rotation carries no scale.
    // Scale multiplies axis by axis, 2 over 3 giving 6, and ignores how the parent is turned, so
    // under a turned, unevenly scaled parent it need not match the matrix.
    world_.rotation = p.rotation * localRotation_;
    world_.scale = p.scale * localScale_;
  } else {
    world_.matrix = localMatrix();
    world_.rotation = localRotation_;
    world_.scale = localScale_;
  }
  // Cleared last, when the parent is clean too: a clean transform must have no dirty ancestor, or
  // marking would stop too early.
  dirty_ = false;
}

void Transform::InvalidateSubtree() {
  dirty_ = true;
  for (Transform* child : children_) child->Invalidate();
}

// From the parent's matrix rather than this one's last column: the same sums, in the same order,
// as before the cache (glm adds a matrix product's terms in another order).
glm::vec3 Transform::position() const {
  return parent_ ? glm::vec3(parent_->localToWorldMatrix() * glm::vec4(localPosition_, 1)) : localPosition_;
}

// Only the forward matrix is cached; the inverse is computed at each call, so take it once when
// converting many points.
glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::eulerAngles() const { return EulerFromQuat(rotation()); }

void Transform::setPosition(const glm::vec3& world) {
  setLocalPosition(parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(world, 1)) : world);
}
void Transform::setRotation(const glm::quat& world) {
  // World rotation is parent * local, so the parent's inverse has to be applied on the left.
  setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}
void Transform::setEulerAngles(const glm::vec3& degrees) { setRotation(QuatFromEuler(degrees)); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const { return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1)); }
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  // Because IsChildOf climbs the parent links to their end, a cycle would make it, and the
  // refresh, run without end.
  if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
  // The world pose depends on the old parent, so it must be read before the links change.
  const glm::vec3 worldPosition = position();
  const glm::quat worldRotation = rotation();
  const glm::vec3 worldScale = lossyScale();
  Scene& scene = gameObject().scene();
  if (parent_) std::erase(parent_->children_, this);
  else std::erase(scene.roots_, &gameObject());
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  else scene.roots_.push_back(&gameObject());
  // Marked even when the pose is not kept: the local values then stay and the world values follow
  // the new parent.
  InvalidateSubtree();
  gameObject().InvalidateActive();
  if (worldPositionStays) {
    setPosition(worldPosition);
    setRotation(worldRotation);
    const glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1);
    // Undoes the parent's scale per axis: world scale 2 under a parent of 4 gives local 0.5. Where
    // the parent's scale is 0 there is nothing to divide by, and the world value is taken as the
    // local one.
    setLocalScale(glm::vec3(parentScale.x ? worldScale.x / parentScale.x : worldScale.x,
                            parentScale.y ? worldScale.y / parentScale.y : worldScale.y,
                            parentScale.z ? worldScale.z / parentScale.z : worldScale.z));
  }
}

size_t Transform::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : std::vector<Transform*>();
  // Roots have no parent list, so their index is their place in the scene's root list.
  if (!parent_) {
    const auto& roots = gameObject().scene().roots();
    return static_cast<size_t>(std::find(roots.begin(), roots.end(), &gameObject()) - roots.begin());
  }
  return static_cast<size_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

void Transform::SetSiblingIndex(size_t index) {
  if (!parent_) return;
  auto& list = parent_->children_;
  std::erase(list, this);
  // The index counts in the list without this transform, and one past the end means last: in A, B,
  // C, moving A to 1 gives B, A, C, and moving it to 9 gives B, C, A.
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), this);
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    // Only the first child with a matching name is followed; a later sibling of the same name is
    // not tried if the rest of the path fails. An empty path returns the starting transform.
    for (Transform* child : at->children_)
      if (child->gameObject().name() == part) {
        next = child;
        break;
      }
    if (!next) return nullptr;
    at = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(at);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

}  // namespace engine
