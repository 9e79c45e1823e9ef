#pragma once
#include <vector>

#include "engine/content/DataAsset.h"
#include "motion/AnimationClipOverrideProxy.h"

namespace avs {

// A list of clip sets per controller and persona (a data asset).
class AnimationClipOverrideProxyBook : public engine::DataAsset {
 public:
  ENGINE_RECORD(AnimationClipOverrideProxyBook)
  const engine::TypeInfo* recordType() const override { return &StaticType(); }
  std::vector<AnimationClipOverrideProxy> proxies;
};

}  // namespace avs
