#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/springbone/SpringBoneCollider.h"

namespace avs {

// A free-standing bone tree inside a part template, grafted into the avatar's skeleton under the
// bone whose bone path is `parentPath`, with copies of its collider templates put on skeleton bones.
// The parts controller copies the component's object and builds the copy; the copy lives until
// Discard.
class AdditionalBone : public engine::Behaviour {
  ENGINE_COMPONENT(AdditionalBone)
 public:
  std::string parentPath;
  std::string boneRootName = "root";
  // Give this tree's spring bones every collider of the avatar instead of its own copies.
  bool checkAllColliders = false;
  std::vector<engine::Ref<engine::SpringBoneCollider>> addColliders;
  // The copies Build made (run time).
  std::vector<engine::Ref<engine::SpringBoneCollider>> insColliders;

  // Attaches this object below `root` at `parentPath` (at the top level of the scene when no bone
  // matches), keeping its local pose, and copies each collider template onto the bone of the same
  // path as the template's parent.
  void Build(engine::Transform& root);
  // Gives the spring bones below this object their colliders.
  void OnUpdateAddBones(engine::Transform& root);
  // Destroys the collider copies and this object, with safe names.
  void Discard();

  // The transform's name, preceded by the names of it and its parents up to (not including) the
  // first one named `rootName`: a bone "b" under "a" under "root" has the path "a/b/b". Stored
  // parent paths were made by this same rule.
  static std::string GetBonePath(const engine::Transform* trans, const std::string& rootName);
  // The first transform below `root` (itself and inactive ones included, depth-first) with that path.
  static engine::Transform* FindByBonePath(engine::Transform& root, const std::string& path, const std::string& rootName);
};

}  // namespace avs
