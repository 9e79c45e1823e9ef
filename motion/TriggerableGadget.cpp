/*
 * Turns triggers, emotions and views into writes on the gadget's animator. The public calls only
 * append to a queue; RunActions, which Start registers as a per-frame update, plays the queue in
 * order of arrival and empties it.
 */
#include "motion/TriggerableGadget.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/log/Debug.h"
#include "engine/text/Text.h"

namespace avs {

const engine::TypeInfo& TriggerableGadget::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<TriggerableGadget>("TriggerableGadget")
                                        .Base<engine::Behaviour>()
                                        .Field("disableWhenAdhockTriggered", &TriggerableGadget::disableWhenAdhockTriggered)
                                        .Build();
  return t;
}

void TriggerableGadget::Start() { scene().EveryUpdate(*this, [this] { RunActions(); }); }

void TriggerableGadget::Queue(Action action) {
  // Kept at 1 or more: a limit of zero would make the loop below pop from an empty deque without
  // end.
  const size_t limit = size_t(std::max(1, engine::Settings::Current().maxGadgetActions));
  while (actions_.size() >= limit) {
    actions_.pop_front();
    if (!warned_) engine::Debug::LogWarning("TriggerableGadget: \"" + gameObject().name() + "\" holds too many waiting actions; dropping the oldest");
    warned_ = true;
  }
  actions_.push_back(std::move(action));
}

void TriggerableGadget::InvokeTrigger(std::string_view trigger) {
  // The trigger is queued even when this line switches the object off.
  if (disableWhenAdhockTriggered && engine::text::Contains(trigger, "Adhoc")) gameObject().SetActive(false);
  Queue({std::string(trigger), {}, 0});
}

void TriggerableGadget::InvokeEffect(std::string_view trigger) { Queue({std::string(trigger), {}, 0}); }

// The name serves as the trigger; an empty one sets only the integer.
void TriggerableGadget::SetEmotion(int emotion, std::string_view name) { Queue({std::string(name), "Emotion", emotion}); }

void TriggerableGadget::SetView(int view, std::string_view name) { Queue({std::string(name), "View", view}); }

void TriggerableGadget::RunActions() {
  if (actions_.empty()) return;
  engine::Animator* animator = gameObject().GetComponent<engine::Animator>();
  for (const Action& a : actions_) {
    // Without an animator nothing runs, yet the queue is still cleared below.
    if (!animator) break;
    // The integer goes first, so that a transition started by the trigger already sees the new
    // value.
    if (!a.parameter.empty()) animator->SetInteger(a.parameter, a.value);
    if (!a.trigger.empty()) animator->SetTrigger(a.trigger);
  }
  actions_.clear();
}

}  // namespace avs
