#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "parts/blendshapes/BlendShapeMixture.h"
#include "parts/face/IHeadParts.h"

namespace avs {

// A head part: face meshes to copy onto the avatar, the face shape and the neck variant of the
// body-scale presets.
class PartsHead : public engine::Behaviour, public IHeadParts {
  ENGINE_COMPONENT(PartsHead)
 public:
  BlendShapeMixture mixture;
  std::vector<engine::Ref<engine::GameObject>> meshReplaceTargets;
  std::string boneScalePresetPostfix;
  std::vector<BlendShapeBag> blendShapeTargets;

  // Authoring defaults, as when the component is first added to a template: filled from the
  // template's own objects.
  void Reset();

  HeadPartsType Type() const override { return HeadPartsType::Head; }
  PartsType GetPartsType() const override { return PartsType::Head; }
  const std::vector<BlendShapeBag>& BlendShapeTargets() const override { return blendShapeTargets; }
};

}  // namespace avs
