/*
 * Implements the behaviours that animator states run on enter, update and exit, and registers a
 * factory for each. A factory creates the behaviour, fills its fields from JSON and validates them
 * before handing it over, so the callbacks can rely on the checked ranges. At run time some
 * behaviours write integer parameters back to the animator, which can steer its transitions. The
 * others pass events to the motion controller on the same object.
 */
#include "motion/MotionBehaviours.h"

#include "engine/anim/Animator.h"
#include "engine/anim/StateMachineBehaviourRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/json/JsonRecord.h"
#include "motion/AvatarMotionController.h"

namespace avs {

using engine::TypeBuilder;

namespace {

// Looks only on the animator's own object. The result may be null, and the callers then skip their
// event.
AvatarMotionController* MotionOf(engine::Animator& animator) {
  return animator.gameObject().GetComponent<AvatarMotionController>();
}

// The enum fields are filled from data, so they can hold a number that matches no enumerator. The
// cast to int lets both ends be tested.
bool InRange(FacialEventType t) { return int(t) >= 0 && int(t) <= 2; }
bool InRange(FacialForceGaze g) { return int(g) >= 0 && int(g) <= 2; }

template <class T>
void RegisterOne(engine::Result<void> (*check)(const T&) = nullptr) {
  // The type's reflected name is the registry key, so renaming it breaks controllers that refer to
  // the old name.
  engine::StateMachineBehaviourRegistry::Register(
      T::StaticType().name,
      [check](const nlohmann::json& fields) -> engine::Result<std::unique_ptr<engine::StateMachineBehaviour>> {
        auto made = std::make_unique<T>();
        // Any failure returns early, and the unique_ptr frees the half-filled object.
        if (auto read = engine::json::Read(T::StaticType(), made.get(), fields); !read)
          return engine::Fail(read.error());
        // Types registered without a check count as valid once their fields have been read.
        const engine::Result<void> checked = check ? check(*made) : engine::Result<void>();
        if (!checked) return engine::Fail(checked.error());
        return std::unique_ptr<engine::StateMachineBehaviour>(std::move(made));
      });
}

}  // namespace

const engine::TypeInfo& Raffle::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<Raffle>("Raffle").Field("weights", &Raffle::weights).Build();
  return t;
}

// Maps u, expected in 0 to 1, to an index in proportion to the weights, which need not add up to
// 1. For weights 1 and 3 with u = 0.5, r is 2: the running sum 1 is not above it but 4 is, so the
// result is 1.
int Raffle::Get(float u) const {
  // An empty list must leave here, since size() - 1 at the end would wrap around.
  if (weights.empty()) return 0;
  float sum = 0;
  for (float w : weights) sum += w;
  const float r = u * sum;
  float running = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    running += weights[i];
    // The strict comparison keeps a zero-weight entry from being drawn at u = 0: weights 0 and 1
    // give index 1.
    if (running > r) return int(i);
  }
  // Reached when no running sum exceeds r, as with u = 1 or with all weights zero. The last index
  // is then returned.
  return int(weights.size() - 1);
}

const engine::TypeInfo& AutoFacialMotion::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<AutoFacialMotion>("AutoFacialMotion")
                                        .Field("typeOnEnter", &AutoFacialMotion::typeOnEnter)
                                        .Field("forceStopBlinkOnEnter", &AutoFacialMotion::forceStopBlinkOnEnter)
                                        .Field("forceStopLipSyncOnEnter", &AutoFacialMotion::forceStopLipSyncOnEnter)
                                        .Field("forceGazeOnEnter", &AutoFacialMotion::forceGazeOnEnter)
                                        .Field("typeOnExit", &AutoFacialMotion::typeOnExit)
                                        .Field("forceStopBlinkOnExit", &AutoFacialMotion::forceStopBlinkOnExit)
                                        .Field("forceStopLipSyncOnExit", &AutoFacialMotion::forceStopLipSyncOnExit)
                                        .Field("forceGazeOnExit", &AutoFacialMotion::forceGazeOnExit)
                                        .Build();
  return t;
}

void AutoFacialMotion::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  // The braces fill the event by position, so the order here must match the event's fields: type,
  // blink stop, lip-sync stop, gaze.
  if (auto* m = MotionOf(animator)) m->InvokeFacialEvent({typeOnEnter, forceStopBlinkOnEnter, forceStopLipSyncOnEnter, forceGazeOnEnter});
}

void AutoFacialMotion::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  if (auto* m = MotionOf(animator)) m->InvokeFacialEvent({typeOnExit, forceStopBlinkOnExit, forceStopLipSyncOnExit, forceGazeOnExit});
}

// The two timers are left out because they are run-time state, set anew on each entry.
const engine::TypeInfo& TimeElapsedMotion::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<TimeElapsedMotion>("TimeElapsedMotion")
                                        .Field("target", &TimeElapsedMotion::target)
                                        .Field("output", &TimeElapsedMotion::output)
                                        .Field("minTime", &TimeElapsedMotion::minTime)
                                        .Field("maxTime", &TimeElapsedMotion::maxTime)
                                        .Build();
  return t;
}

void TimeElapsedMotion::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  elapsed = 0;
  // With minTime 2, maxTime 6 and a random value of 0.25, the delay is 3 seconds. Equal limits
  // give a fixed delay.
  nextTime = minTime + animator.scene().random().value() * (maxTime - minTime);
  animator.SetInteger(target, 0);
}

void TimeElapsedMotion::OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  elapsed += animator.deltaTime();
  if (elapsed > nextTime) {
    animator.SetInteger(target, output);
    // The elapsed time keeps growing, so without this raised threshold the parameter would be
    // written again on every update.
    nextTime = 1000;  // once per entry
  }
}

// The target parameter keeps its last value after the state ends. The next entry sets it back to
// 0.
void TimeElapsedMotion::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&, int) {
  elapsed = 0;
  nextTime = 1000;
}

const engine::TypeInfo& LoggingMotion::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<LoggingMotion>("LoggingMotion").Field("code", &LoggingMotion::code).Build();
  return t;
}

void LoggingMotion::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  if (auto* m = MotionOf(animator)) m->InvokeLogEvent({animator.gameObject().name(), code});
}

const engine::TypeInfo& RandomMotion::StaticType() {
  static const engine::TypeInfo t = TypeBuilder<RandomMotion>("RandomMotion").Field("raffle", &RandomMotion::raffle).Build();
  return t;
}

void RandomMotion::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  // Drawn once per entry, so the value holds steady while the state plays.
  animator.SetInteger("random", raffle.Get(animator.scene().random().value()));
}

const engine::TypeInfo& SpecialMotionController::StaticType() {
  static const engine::TypeInfo t =
      TypeBuilder<SpecialMotionController>("SpecialMotionController").Field("trigger", &SpecialMotionController::trigger).Build();
  return t;
}

void SpecialMotionController::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  // The text is parsed at each exit, and the controller decides whether that trigger is still the
  // current motion.
  if (auto* m = MotionOf(animator)) m->MotionExit(Trigger::Parse(trigger));
}

void MotionBehaviours::Register() {
  RegisterOne<AutoFacialMotion>(+[](const AutoFacialMotion& b) -> engine::Result<void> {
    if (InRange(b.typeOnEnter) && InRange(b.typeOnExit) && InRange(b.forceGazeOnEnter) && InRange(b.forceGazeOnExit))
      return {};
    return engine::Fail("a facial event type or gaze outside 0-2");
  });
  RegisterOne<TimeElapsedMotion>(+[](const TimeElapsedMotion& b) -> engine::Result<void> {
    // Written as a positive test so that a NaN limit fails too.
    if (b.minTime >= 0 && b.maxTime >= b.minTime) return {};
    return engine::Fail("minTime must be at least 0 and maxTime at least minTime");
  });
  RegisterOne<LoggingMotion>();
  RegisterOne<RandomMotion>();
  RegisterOne<SpecialMotionController>();
}

}  // namespace avs
