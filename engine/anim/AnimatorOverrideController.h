#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/AnimatorController.h"

namespace engine {

// A controller that plays its base's state machine with some clips replaced, keyed by the name of
// the base's own clip. An animator playing it picks up a change at its next update, keeping the
// states and their times.
class AnimatorOverrideController : public RuntimeAnimatorController {
 public:
  explicit AnimatorOverrideController(std::shared_ptr<const AnimatorController> base);

  const AnimatorController* baseController() const override { return base_.get(); }
  const std::shared_ptr<const AnimatorController>& base() const { return base_; }
  const AnimationClip* Resolve(const AnimationClip* own) const override;
  uint64_t version() const override { return version_; }

  // Replaces the base's clip named `original` by `clip`; null restores the base's own clip.
  void SetOverride(std::string_view original, std::shared_ptr<const AnimationClip> clip);
  // The replacement for that name; null when the base's own clip plays.
  const AnimationClip* GetOverride(std::string_view original) const;

 private:
  std::shared_ptr<const AnimatorController> base_;
  std::vector<std::pair<std::string, std::shared_ptr<const AnimationClip>>> overrides_;
  uint64_t version_ = 1;
};

}  // namespace engine
