#pragma once
#include <vector>

#include "engine/content/DataAsset.h"
#include "parts/blendshapes/BlendShapeAddress.h"

namespace avs {

// A data asset listing face-control addresses (face shapes, eye and mouth emotions, blinks, vowels).
class BlendShapeAddressBook : public engine::DataAsset {
 public:
  ENGINE_RECORD(BlendShapeAddressBook)
  const engine::TypeInfo* recordType() const override { return &StaticType(); }
  std::vector<BlendShapeAddress> addresses;
};

}  // namespace avs
