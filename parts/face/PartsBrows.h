#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/Texture2D.h"
#include "parts/face/IHeadParts.h"

namespace avs {

// A brows part: the brow texture the eyes put on the brow materials.
class PartsBrows : public engine::Behaviour, public IHeadParts {
  ENGINE_COMPONENT(PartsBrows)
 public:
  std::vector<BlendShapeBag> blendShapeTargets;
  std::shared_ptr<engine::Texture2D> texture;

  HeadPartsType Type() const override { return HeadPartsType::Brow; }
  PartsType GetPartsType() const override { return PartsType::Brow; }
  const std::vector<BlendShapeBag>& BlendShapeTargets() const override { return blendShapeTargets; }
};

}  // namespace avs
