#pragma once
#include <vector>

#include "common/IFrameStep.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/springbone/SpringBone.h"
#include "engine/springbone/SpringBoneSet.h"

namespace avs {

// The spring bones below an avatar's model, stepped at their place in the avatar's frame (after IK,
// so hair and clothes follow this frame's pose) instead of each on its own late update. The list is
// gathered again when the parts change; bones it has not seen yet keep stepping themselves.
class AvatarSpringBones : public IFrameStep {
 public:
  // Takes every spring bone below `root` (active or not) and marks it driven.
  void Collect(engine::GameObject& root);
  // Steps every listed bone that is still there, active and enabled, as one after another in list
  // order (together, see SpringBoneSet).
  void Step(float dt) override;
  size_t count() const { return bones_.size(); }

 private:
  std::vector<engine::Ref<engine::SpringBone>> bones_;
  std::vector<engine::SpringBone*> stepping_;  // this frame's; keeps its capacity
  engine::SpringBoneSet set_;
};

}  // namespace avs
