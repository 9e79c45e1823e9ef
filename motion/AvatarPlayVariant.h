#pragma once
#include <memory>
#include <vector>

#include "engine/content/DataAsset.h"
#include "motion/AnimationClipOverrideProxyBook.h"
#include "motion/AnimationVariant.h"

namespace avs {

// The play assets (loaded lazily): the base controller per gender and play mode, and per base
// controller its replaceable clips (each key with the controller's own clip).
class AvatarPlayVariant : public engine::DataAsset {
 public:
  ENGINE_RECORD(AvatarPlayVariant)
  const engine::TypeInfo* recordType() const override { return &StaticType(); }
  // Controllers, clips and their documents: plain data, about 1 ms to free.
  bool freesAnywhere() const override { return true; }
  std::vector<AnimationVariant> variants;
  std::shared_ptr<AnimationClipOverrideProxyBook> proxyOverriders;
};

}  // namespace avs
