#pragma once
#include <string_view>

#include "common/EmotionType.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace avs {

// Passes triggers, gift effects, emotions and camera views to every TriggerableGadget under the
// avatar root, inactive ones included; nothing once the root is gone.
class GadgetController {
 public:
  void Build(engine::GameObject& root) { root_ = &root; }
  void InvokeTrigger(std::string_view trigger);
  void InvokeEffect(std::string_view trigger);
  void SetEmotion(EmotionType emotion);
  // `view` is a camera view number; its member name ("Default", "Wipe", "Round", "Singaro",
  // "Pose") is the trigger.
  void SetView(int view);

 private:
  template <class F>
  void ForEach(F&& f);
  engine::Ref<engine::GameObject> root_;
};

}  // namespace avs
