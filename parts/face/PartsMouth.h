#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "parts/face/IHeadParts.h"

namespace avs {

// A mouth part: mouth meshes to copy onto the avatar.
class PartsMouth : public engine::Behaviour, public IHeadParts {
  ENGINE_COMPONENT(PartsMouth)
 public:
  std::vector<engine::Ref<engine::GameObject>> meshReplaceTargets;
  std::vector<BlendShapeBag> blendShapeTargets;

  // Authoring defaults, as when the component is first added to a template: filled from the
  // template's own objects.
  void Reset();

  HeadPartsType Type() const override { return HeadPartsType::Mouth; }
  PartsType GetPartsType() const override { return PartsType::Mouth; }
  const std::vector<BlendShapeBag>& BlendShapeTargets() const override { return blendShapeTargets; }
};

}  // namespace avs
