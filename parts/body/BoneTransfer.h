#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace avs {

// Rebinds meshes of a template to another mesh's bones, by bone name, when the template is created
// in the scene; then destroys `destroyTarget` (the meshes' own, now unused, bones).
class BoneTransfer : public engine::Behaviour {
  ENGINE_COMPONENT(BoneTransfer)
 public:
  bool buildOnAwake = false;
  engine::Ref<engine::SkinnedMeshRenderer> source;
  std::vector<engine::Ref<engine::SkinnedMeshRenderer>> destinations;
  engine::Ref<engine::GameObject> destroyTarget;

  void Start() override;
  void Build();
};

}  // namespace avs
