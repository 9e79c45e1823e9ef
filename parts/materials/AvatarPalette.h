#pragma once
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "parts/materials/ColorProxy.h"
#include "common/PartsType.h"

namespace avs {

// The colours of a parts avatar, on its model: the last hair and skin palette entries, written into
// the materials of its target renderers (their own copies) and written again after every part update,
// so that newly copied materials take them too.
class AvatarPalette : public engine::Behaviour {
  ENGINE_COMPONENT(AvatarPalette)
 public:
  struct State {
    std::optional<ColorProxy> skinColor;
    std::optional<ColorProxy> hairColor;
  };

  std::vector<engine::Ref<engine::SkinnedMeshRenderer>> targets;
  State current;

  void Build() {}
  // Body stores the skin colour, Hair the hair colour, other types nothing; then applies.
  void SetColor(PartsType partsType, const ColorProxy& color);
  void Reflesh();
};

}  // namespace avs
