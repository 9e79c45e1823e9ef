#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "parts/face/AvatarEyes.h"
#include "parts/face/IHeadParts.h"
#include "parts/hair/PartsHairOrnament.h"

namespace avs {

// A hair part: the hair mesh, its ornament points, and where the brows are drawn relative to it.
class PartsHair : public engine::Behaviour, public IHeadParts {
  ENGINE_COMPONENT(PartsHair)
 public:
  std::vector<BlendShapeBag> blendShapeTargets;
  engine::Ref<PartsHairOrnament> ornament;
  AvatarEyes::BlowLayer blowLayer = AvatarEyes::BlowLayer::Default;
  engine::Ref<engine::SkinnedMeshRenderer> skin;

  // Authoring defaults, as when the component is first added to a template: filled from the
  // template's own objects.
  void Reset();

  HeadPartsType Type() const override { return HeadPartsType::Hair; }
  PartsType GetPartsType() const override { return PartsType::Hair; }
  const std::vector<BlendShapeBag>& BlendShapeTargets() const override { return blendShapeTargets; }
};

}  // namespace avs
