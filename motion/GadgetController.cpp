/*
 * Each call searches the hierarchy below the stored root again, so gadgets attached after Build
 * are reached too.
 */
#include "motion/GadgetController.h"

#include <iterator>

#include "common/CameraView.h"
#include "motion/TriggerableGadget.h"

namespace avs {

template <class F>
void GadgetController::ForEach(F&& f) {
  if (engine::GameObject* root = root_.get())
    for (TriggerableGadget* g : root->GetComponentsInChildren<TriggerableGadget>(true)) f(*g);
}

void GadgetController::InvokeTrigger(std::string_view trigger) {
  ForEach([&](TriggerableGadget& g) { g.InvokeTrigger(trigger); });
}

void GadgetController::InvokeEffect(std::string_view trigger) {
  ForEach([&](TriggerableGadget& g) { g.InvokeEffect(trigger); });
}

void GadgetController::SetEmotion(EmotionType emotion) {
  static const char* const names[] = {"Normal", "Happy", "Sad"};
  const int e = int(emotion);
  // The bounds match the names table; an emotion beyond it would index past the end, so it reaches
  // no gadget.
  if (e < 0 || e > 2) return;
  ForEach([&](TriggerableGadget& g) { g.SetEmotion(e, names[e]); });
}

void GadgetController::SetView(int view) {
  // A number without a name is dropped whole: gadgets never get a view without its trigger.
  if (view < 0 || static_cast<size_t>(view) >= std::size(kCameraViewNames)) return;
  ForEach([&](TriggerableGadget& g) { g.SetView(view, kCameraViewNames[view]); });
}

}  // namespace avs
