#pragma once
#include <memory>
#include <string_view>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"

namespace avs {

struct AvatarAnimatorControllerUtility {
  // Replaces the clip named `cname` of the animator's override controller by `clip` (null restores
  // the controller's own). The playing states keep their times, so the motion goes on with the new
  // clip; an active, enabled animator shows it at once. Nothing when the animator plays no override.
  static void ReplaceClip(engine::Animator& animator, std::string_view cname, std::shared_ptr<const engine::AnimationClip> clip);
};

}  // namespace avs
