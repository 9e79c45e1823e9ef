/*
 * Runs a cracker through its three phases with one timer at a time. Activate(true) saves the
 * emission rates, tells the avatars and starts Burst; Burst ends in Activate(false), which stops
 * the emission and starts Fade; Fade restores the rates and makes the real release. With a period
 * of 2 and a delay of 1, phase 1 comes at 2 seconds and phase 2 at 3.
 */
#include "effects/GiftEffectCracker.h"

#include "common/AvatarEffect.h"
#include "engine/core/Scene.h"
#include "motion/AvatarEffectController.h"

namespace avs {

const engine::TypeInfo& GiftEffectCracker::Status::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<Status>("GiftEffectCracker.Status")
                                        .Field("obj", &Status::obj)
                                        .Field("msgs", &Status::msgs)
                                        .Field("period", &Status::period)
                                        .Field("delay", &Status::delay)
                                        .Field("postEffect", &Status::postEffect)
                                        .Build();
  return t;
}

const engine::TypeInfo& GiftEffectCracker::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<GiftEffectCracker>("GiftEffectCracker")
                                        .Base<GiftObject>()
                                        .Field("status", &GiftEffectCracker::status)
                                        .Build();
  return t;
}

// Null when the phase has no entry, in which case NotifyAll tells no one: with two messages, phase
// 2 passes silently. The pointer leads into `status.msgs`, so it must not be kept across a change
// to that list.
const GiftObject::Message* GiftEffectCracker::msg() const {
  const int phase = current_.phase;
  return phase >= 0 && phase < static_cast<int>(status.msgs.size()) ? &status.msgs[phase] : nullptr;
}

std::vector<engine::Ref<AvatarEffectController>> GiftEffectCracker::Controllers(engine::Scene& scene) {
  std::vector<engine::Ref<AvatarEffectController>> out;
  for (AvatarEffectController* c : scene.FindObjectsOfType<AvatarEffectController>()) out.emplace_back(c);
  return out;
}

void GiftEffectCracker::NotifyAll(const std::vector<engine::Ref<AvatarEffectController>>& controllers) {
  const Message* m = msg();
  if (!m) return;
  AvatarEffect e;
  e.effect = GiftEffect::Cracker;
  e.obj = this;
  e.phase = current_.phase;
  e.msg = *m;
  for (const auto& ref : controllers)
    if (AvatarEffectController* c = ref.get()) c->InvokeGiftEffect(e);
}

void GiftEffectCracker::Parse(std::string_view) {
  if (engine::GameObject* obj = status.obj.get()) obj->SetActive(true);
}

engine::Routine GiftEffectCracker::Burst() {
  co_await engine::WaitSeconds(status.period);
  // Activate begins with timer_.Stop(); with the handle still set, that would stop this very
  // routine in the middle of its work.
  timer_ = engine::RoutineHandle();  // this routine is ending
  current_.phase = 1;
  NotifyAll(notified_);
  Activate(false);
}

engine::Routine GiftEffectCracker::Fade() {
  co_await engine::WaitSeconds(status.delay);
  timer_ = engine::RoutineHandle();
  // The rates go back before the release, so the next activation saves the true ones and not the
  // zeros set for the fade.
  for (const Cracker& c : current_.crackers)
    if (engine::ParticleSystem* p = c.particle.get()) p->emissionRateMultiplier = c.emitter;
  current_.phase = 2;
  NotifyAll(notified_);
  fading_ = false;
  // The base version is called by name because this class's Activate(false) would only start
  // another fade.
  GiftObject::Activate(false);
}

void GiftEffectCracker::Activate(bool active) {
  timer_.Stop();
  if (active) {
    // A cracker taken again while it was fading starts from its saved emission rates.
    if (fading_)
      for (const Cracker& c : current_.crackers)
        if (engine::ParticleSystem* p = c.particle.get()) p->emissionRateMultiplier = c.emitter;
    fading_ = false;
    GiftObject::Activate(true);
    current_.phase = 0;
    current_.crackers.clear();
    if (engine::GameObject* obj = status.obj.get())
      for (engine::ParticleSystem* p : obj->GetComponentsInChildren<engine::ParticleSystem>(true))
        current_.crackers.push_back({p, p->emissionRateMultiplier});
    notified_ = Controllers(scene());
    NotifyAll(notified_);
    timer_ = scene().StartRoutine(*this, Burst());
    for (const Cracker& c : current_.crackers)
      if (engine::ParticleSystem* p = c.particle.get()) p->Restart();
    return;
  }
  // The object stays active until Fade ends, so a further Activate(false) in that time restarts
  // the delay from the beginning.
  if (!IsActive()) return;
  // Stop: no new particles, those in flight fade out; then the last phase and the release.
  notified_ = Controllers(scene());
  for (const Cracker& c : current_.crackers)
    if (engine::ParticleSystem* p = c.particle.get()) p->emissionRateMultiplier = 0;
  // Tells a later Activate(true) that the rates now in the particle systems are not the real ones.
  fading_ = true;
  timer_ = scene().StartRoutine(*this, Fade());
}

}  // namespace avs
