#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "parts/accessories/Accessory.h"

namespace avs {

// A scarf around the neck: a skinned mesh that, once applied, deforms with the avatar's own
// skeleton. Its bone chain (`scarfRoot`) is grafted once below the present tops mesh's root bone; its
// own bone tree (`boneRoot`) goes; the mesh is bound by bone name to the skeleton, and again after
// every part update (so it follows a change of tops).
class AccessoryScarf : public Accessory {
  ENGINE_COMPONENT(AccessoryScarf)
 public:
  engine::Ref<engine::Transform> boneRoot;
  engine::Ref<engine::Transform> scarfRoot;

  AccessoryType type() const override { return AccessoryType::Scarf; }
  void Build(engine::Transform* parent) override;
  void Apply(AccessoryCache& cache) override;
  void OnDiscard(IAccessory* next) override;

  engine::SkinnedMeshRenderer* skin() const { return skin_.get(); }
  engine::Transform* cloneRoot() const { return cloneRoot_.get(); }
  const std::vector<std::string>& orgBoneNames() const { return orgBoneNames_; }

 private:
  engine::Ref<engine::SkinnedMeshRenderer> skin_;
  std::vector<std::string> orgBoneNames_;
  std::string orgBoneRootName_;
  engine::Ref<engine::Transform> cloneRoot_;
};

}  // namespace avs
