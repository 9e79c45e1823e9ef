/*
 * Describes the trigger table and rewrites numbered triggers, so that one shared trigger plus an
 * integer parameter can stand for a whole numbered family.
 */
#include "motion/MotionTriggerProxy.h"

#include "engine/text/Text.h"

namespace avs {

const engine::TypeInfo& MotionTriggerProxy::Expression::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<Expression>("MotionTriggerProxy.Expression")
                                        .Field("name", &Expression::name)
                                        .Field("action", &Expression::action)
                                        .Build();
  return t;
}

const engine::TypeInfo& MotionTriggerProxy::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<MotionTriggerProxy>("MotionTriggerProxy")
                                        .Field("emotion", &MotionTriggerProxy::emotion)
                                        .Field("replacers", &MotionTriggerProxy::replacers)
                                        .Field("speed", &MotionTriggerProxy::speed)
                                        .Build();
  return t;
}

// With a replacer named Pose whose action is Do, the trigger Pose_001 becomes Pose_Do, and its
// option asks for the integer Pose to be set to 1.
Trigger MotionTriggerProxy::MustReplace(const Trigger& trigger) const {
  for (const Expression& r : replacers) {
    if (r.name != trigger.name) continue;
    const std::optional<int> n = engine::text::ParseInt(trigger.action);
    // The first replacer with a matching name decides. If the action is not an integer, the
    // trigger comes back unchanged and later replacers are not tried.
    if (!n) return trigger;
    Trigger out;
    out.origin = r.trigger();
    out.name = r.name;
    out.action = r.action;
    out.option = {true, r.name, *n};
    return out;
  }
  return trigger;
}

}  // namespace avs
