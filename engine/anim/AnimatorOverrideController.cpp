/*
 * Swaps clips by name over a base controller: Resolve looks for a replacement under the own clip's
 * name and falls back to that clip, while SetOverride edits the list and raises the version only
 * on a real change.
 */
#include "engine/anim/AnimatorOverrideController.h"

namespace engine {

AnimatorOverrideController::AnimatorOverrideController(std::shared_ptr<const AnimatorController> base)
    : base_(std::move(base)) {
  if (base_) name = base_->name;
}

const AnimationClip* AnimatorOverrideController::Resolve(const AnimationClip* own) const {
  if (!own) return nullptr;
  const AnimationClip* replaced = GetOverride(own->name);
  return replaced ? replaced : own;
}

const AnimationClip* AnimatorOverrideController::GetOverride(std::string_view original) const {
  for (const auto& [key, clip] : overrides_)
    if (key == original) return clip.get();
  return nullptr;
}

void AnimatorOverrideController::SetOverride(std::string_view original, std::shared_ptr<const AnimationClip> clip) {
  for (auto it = overrides_.begin(); it != overrides_.end(); ++it) {
    if (it->first != original) continue;
    // Setting the clip already held leaves the version alone, so nobody comparing versions sees a
    // change.
    if (it->second == clip) return;
    if (clip) it->second = std::move(clip);
    else overrides_.erase(it);
    ++version_;
    // Leaving at once matters after the erase, which makes `it` invalid.
    return;
  }
  if (!clip) return;
  overrides_.emplace_back(std::string(original), std::move(clip));
  ++version_;
}

}  // namespace engine
