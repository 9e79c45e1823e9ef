#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "parts/face/IHeadParts.h"

namespace avs {

// A garment part (set, tops, bottoms, socks, shoes): its mesh and the avatar renderer it goes on.
// Its part type is that of the PartsModelSetting on the same object.
class PartsClothes : public engine::Behaviour, public IHeadParts {
  ENGINE_COMPONENT(PartsClothes)
 public:
  enum class ClothesType { Setup = 0, Tops = 1, Bottoms = 2, Socks = 3, Shoes = 4 };

  std::vector<BlendShapeBag> blendShapeTargets;
  ClothesType clothesType = ClothesType::Setup;
  engine::Ref<engine::SkinnedMeshRenderer> skin;

  // Authoring defaults, as when the component is first added to a template: filled from the
  // template's own objects.
  void Reset();

  HeadPartsType Type() const override { return HeadPartsType::Clothes; }
  PartsType GetPartsType() const override;
  const std::vector<BlendShapeBag>& BlendShapeTargets() const override { return blendShapeTargets; }
  bool IsSetupOrTops() const { return clothesType == ClothesType::Setup || clothesType == ClothesType::Tops; }
};

}  // namespace avs
