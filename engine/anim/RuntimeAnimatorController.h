#pragma once
#include <cstdint>

#include "engine/content/DataAsset.h"

namespace engine {

class AnimatorController;
class AnimationClip;

// What an animator plays: a controller, or an override controller that swaps some of its base's
// clips. `version` changes whenever the clip a state plays may have changed.
class RuntimeAnimatorController : public DataAsset {
 public:
  virtual const AnimatorController* baseController() const = 0;
  // The clip that plays where the base controller names `own`.
  virtual const AnimationClip* Resolve(const AnimationClip* own) const { return own; }
  virtual uint64_t version() const { return 0; }
};

}  // namespace engine
