#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "parts/face/IHeadParts.h"
#include "parts/materials/OverrideTexture.h"

namespace avs {

// A face-paint part: the face-paint texture of the face material (`mask` is not read).
class PartsFacePaint : public engine::Behaviour, public IHeadParts {
  ENGINE_COMPONENT(PartsFacePaint)
 public:
  std::vector<BlendShapeBag> blendShapeTargets;
  OverrideTexture sub{0, "_SubTex", nullptr};
  OverrideTexture mask;

  HeadPartsType Type() const override { return HeadPartsType::FacePaint; }
  PartsType GetPartsType() const override { return PartsType::FacePaint; }
  const std::vector<BlendShapeBag>& BlendShapeTargets() const override { return blendShapeTargets; }
};

}  // namespace avs
