#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "parts/face/IHeadParts.h"
#include "parts/materials/OverrideMaterial.h"

namespace avs {

// An eyes part: eye meshes to copy onto the avatar, and material overrides for face renderers.
class PartsEyes : public engine::Behaviour, public IHeadParts {
  ENGINE_COMPONENT(PartsEyes)
 public:
  std::vector<engine::Ref<engine::GameObject>> meshReplaceTargets;
  std::vector<BlendShapeBag> blendShapeTargets;
  std::vector<OverrideMaterial> overrideMaterials;

  // Authoring defaults, as when the component is first added to a template: filled from the
  // template's own objects.
  void Reset();

  HeadPartsType Type() const override { return HeadPartsType::Eyes; }
  PartsType GetPartsType() const override { return PartsType::Eye; }
  const std::vector<BlendShapeBag>& BlendShapeTargets() const override { return blendShapeTargets; }
};

}  // namespace avs
