#pragma once
#include <deque>
#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"

namespace avs {

// An animated gadget under an avatar (inside an accessory, say): triggers, gift effects, emotions
// and camera views become parameters of its own animator. Actions wait in a queue while the gadget
// is inactive and run in its first active frame; the queue keeps the newest Settings
// maxGadgetActions (the oldest are dropped, logged once per gadget).
class TriggerableGadget : public engine::Behaviour {
  ENGINE_COMPONENT(TriggerableGadget)
 public:
  bool disableWhenAdhockTriggered = false;

  void Start() override;
  void InvokeTrigger(std::string_view trigger);
  void InvokeEffect(std::string_view trigger);
  void SetEmotion(int emotion, std::string_view emotionName);
  void SetView(int view, std::string_view viewName);
  size_t pendingActions() const { return actions_.size(); }
  // Runs the queued actions on the gadget's animator (its frame update calls it).
  void RunActions();

 private:
  struct Action {
    std::string trigger;    // set when not empty
    std::string parameter;  // integer parameter, set first when not empty
    int value = 0;
  };
  void Queue(Action action);
  std::deque<Action> actions_;
  bool warned_ = false;
};

}  // namespace avs
