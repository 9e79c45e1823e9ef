#pragma once
#include <memory>

#include "engine/content/DataAsset.h"
#include "motion/AnimationClipOverrideProxyBook.h"

namespace avs {

// The persona assets (loaded lazily): per base controller and persona, the replacement clip for
// each key.
class AvatarPersonaVariant : public engine::DataAsset {
 public:
  ENGINE_RECORD(AvatarPersonaVariant)
  const engine::TypeInfo* recordType() const override { return &StaticType(); }
  std::shared_ptr<AnimationClipOverrideProxyBook> proxyPersonas;
};

}  // namespace avs
