/*
 * Answers the IHeadParts queries as a nose, from constants and its own blend-shape list, and holds
 * its texture as plain data.
 */
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "parts/face/IHeadParts.h"
#include "parts/materials/OverrideTexture.h"

namespace avs {

// A nose part: the nose texture of the face material.
class PartsNose : public engine::Behaviour, public IHeadParts {
  ENGINE_COMPONENT(PartsNose)
 public:
  std::vector<BlendShapeBag> blendShapeTargets;
  // Left null, it clears "_NoseTex", by the rule of OverrideTexture.
  OverrideTexture main{0, "_NoseTex", nullptr};

  HeadPartsType Type() const override { return HeadPartsType::Nose; }
  PartsType GetPartsType() const override { return PartsType::Nose; }
  const std::vector<BlendShapeBag>& BlendShapeTargets() const override { return blendShapeTargets; }
};

}  // namespace avs
