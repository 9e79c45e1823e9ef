#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "parts/body/CopyPointRoot.h"
#include "common/PartsType.h"
#include "parts/SpringBonePathDataSet.h"

namespace avs {

// On the root of every part template: what the part brings to the skeleton.
class PartsModelSetting : public engine::Behaviour {
  ENGINE_COMPONENT(PartsModelSetting)
 public:
  PartsType partsType = PartsType::Body;
  // The part's main mesh (authoring reference; the assembly does not read it).
  engine::Ref<engine::SkinnedMeshRenderer> skinnedMeshRenderer;
  // Copy each extra-bone root's local transform onto the skeleton's root of that type.
  bool overrideTransform = false;
  // Tops and sets: shrink the skeleton's removable bones.
  bool enableRemovableBone = false;
  std::vector<CopyPointRoot> copyPointList;
  std::vector<SpringBonePathDataSet> springBonePathDataList;

  PartsType Type() const { return partsType; }
  bool IsTopsOrSetup() const { return partsType == PartsType::Tops || partsType == PartsType::Set; }
};

}  // namespace avs
