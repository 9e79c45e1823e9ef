#pragma once
#include <vector>

#include "parts/blendshapes/BlendShapeBag.h"
#include "parts/face/HeadPartsType.h"
#include "common/PartsType.h"

namespace avs {

// Implemented by the component on the root of a head, face, hair or clothes part template: what the
// part is and the blend-shape index tables of its meshes.
class IHeadParts {
 public:
  virtual ~IHeadParts() = default;
  virtual HeadPartsType Type() const = 0;
  virtual PartsType GetPartsType() const = 0;
  virtual const std::vector<BlendShapeBag>& BlendShapeTargets() const = 0;
};

}  // namespace avs
