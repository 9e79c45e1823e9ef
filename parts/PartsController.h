#pragma once
#include <map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "parts/body/AdditionalBone.h"
#include "parts/ColliderSetData.h"
#include "parts/body/CopyPointRoot.h"
#include "parts/PartsModelSetting.h"

namespace avs {

// On the avatar model: puts each part's extra bones onto the skeleton before its meshes are bound.
// A part's extra-bone trees replace the children of the skeleton's root of the same type; its
// free-standing bones (AdditionalBone) are grafted by bone path and replace those of the previous
// part of its type; tops and sets switch the removable bones; the part's spring bones get the
// avatar's colliders.
class PartsController : public engine::Behaviour {
  ENGINE_COMPONENT(PartsController)
 public:
  // A local transform as authored.
  struct TransformCache {
    glm::vec3 position{0};
    glm::vec3 angles{0};
    glm::vec3 scale{1};
    TransformCache() = default;
    explicit TransformCache(const engine::Transform& t);
    void Reset(engine::Transform& t) const;
  };

  // Authored.
  std::vector<CopyPointRoot> copyPointRootList;
  std::vector<ColliderSetData> springBoneColliders;

  // Keys every root and collider set (a second entry of one type is logged and ignored).
  void Build(engine::GameObject& root);
  // Puts the extra bones of the part template `parts` onto the skeleton (the template itself, not
  // an instance, is passed).
  void ReplaceParts(const PartsModelSetting& parts);

  // The skeleton's root of a type; null when the avatar has none.
  engine::Transform* GetRoot(RootBoneType type) const;
  // The free-standing bones currently grafted for a part type.
  const std::vector<engine::Ref<AdditionalBone>>* AddedBones(PartsType type) const;

 private:
  void CopyTree(const engine::Transform& partRoot, engine::Transform& skeletonRoot, RootBoneType type, bool overrideTransform);
  void ApplyAdditionalBones(const std::vector<AdditionalBone*>& bones, PartsType type);
  void WireColliders(const std::vector<SpringBonePathDataSet>& list);

  engine::Ref<engine::GameObject> root_;
  std::map<RootBoneType, engine::Ref<engine::Transform>> copyPointRootDict_;
  std::map<RootBoneType, TransformCache> copyCacheRootDict_;
  std::map<RootBoneType, size_t> colliderDataDict_;  // index into springBoneColliders
  std::map<PartsType, std::vector<engine::Ref<AdditionalBone>>> addBoneCache_;
};

}  // namespace avs
