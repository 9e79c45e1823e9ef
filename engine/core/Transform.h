#pragma once
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

// Position, rotation and scale of a game object, local to its parent; world values are derived.
// Every game object has exactly one, its first component.
//
// The world matrix, rotation and scale are cached: a local change (or a new parent) marks this
// transform and its subtree dirty, and the next world read recomputes only the dirty chain up to
// the first clean ancestor, so a clean read is O(1) and walking down a chain is linear. A dirty
// transform's descendants are always dirty too, which lets marking stop at the first dirty one.
// The cached values are the same products, in the same order, as computing them from the root.
class Transform final : public Component {
 public:
  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  void setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    Invalidate();
  }
  void setLocalRotation(const glm::quat& r) {
    localRotation_ = r;
    Invalidate();
  }
  void setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    Invalidate();
  }
  // Degrees, applied z, x, y; read back in [0, 360).
  glm::vec3 localEulerAngles() const;
  void setLocalEulerAngles(const glm::vec3& degrees);

  glm::vec3 position() const;
  glm::quat rotation() const { return world().rotation; }
  glm::vec3 lossyScale() const { return world().scale; }
  glm::vec3 eulerAngles() const;
  void setPosition(const glm::vec3& world);
  void setRotation(const glm::quat& world);
  void setEulerAngles(const glm::vec3& degrees);

  glm::mat4 localMatrix() const;
  glm::mat4 localToWorldMatrix() const { return world().matrix; }
  glm::mat4 worldToLocalMatrix() const;
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

  Transform* parent() const { return parent_; }
  // Re-parents (null: to the scene root). With worldPositionStays the world pose is kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  size_t childCount() const { return children_.size(); }
  Transform* GetChild(size_t i) const { return children_[i]; }
  const std::vector<Transform*>& children() const { return children_; }
  size_t siblingIndex() const;
  void SetSiblingIndex(size_t index);
  // Descendant by relative path "a/b/c" (inactive objects included); null when there is none.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too

 private:
  friend class GameObject;
  friend class Scene;
  struct World {
    glm::mat4 matrix{1};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
  };
  const World& world() const {
    if (dirty_) Refresh();
    return world_;
  }
  void Refresh() const;
  // Marks this transform and its subtree dirty.
  void Invalidate() {
    if (!dirty_) InvalidateSubtree();
  }
  void InvalidateSubtree();

  glm::vec3 localPosition_{0};
  glm::quat localRotation_{1, 0, 0, 0};
  glm::vec3 localScale_{1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  mutable World world_;
  mutable bool dirty_ = true;
};

}  // namespace engine
