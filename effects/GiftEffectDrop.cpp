/*
 * Drops a gift on the avatars and follows it by its contacts. Activate puts the body at its start
 * and tells every avatar (phase 0); the first avatar touched is told alone and remembered (phase
 * 1); touching a collector after that starts a delay (phase 2), after which the same avatar is
 * told again and the drop is released. A single timer serves both the miss limit and that delay,
 * so each use stops the one before.
 */
#include "effects/GiftEffectDrop.h"

#include <glm/geometric.hpp>

#include "common/AvatarEffect.h"
#include "effects/CollisionCollector.h"
#include "effects/CollisionHandler.h"
#include "effects/SubParticle.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/time/Routine.h"
#include "motion/AvatarEffectController.h"

namespace avs {

const engine::TypeInfo& GiftEffectDrop::Status::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<Status>("GiftEffectDrop.Status")
                                        .Field("obj", &Status::obj)
                                        .Field("hits", &Status::hits)
                                        .Field("msgs", &Status::msgs)
                                        .Field("delay", &Status::delay)
                                        .Field("start", &Status::start)
                                        .Field("velocity", &Status::velocity)
                                        .Field("noise", &Status::noise)
                                        .Build();
  return t;
}

const engine::TypeInfo& GiftEffectDrop::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<GiftEffectDrop>("GiftEffectDrop")
                                        .Base<GiftObject>()
                                        .Field("status", &GiftEffectDrop::status)
                                        .Build();
  return t;
}

const GiftObject::Message* GiftEffectDrop::msg() const {
  const int phase = current_.phase;
  return phase >= 0 && phase < static_cast<int>(status.msgs.size()) ? &status.msgs[phase] : nullptr;
}

// The message is picked by the current phase, so callers set `current_.phase` first. A phase
// without a message sends nothing.
void GiftEffectDrop::Notify(AvatarEffectController& controller) {
  const Message* m = msg();
  if (!m) return;
  AvatarEffect e;
  e.effect = GiftEffect::Drop;
  e.obj = this;
  e.phase = current_.phase;
  e.msg = *m;
  controller.InvokeGiftEffect(e);
}

void GiftEffectDrop::Build(const std::string& name, int index) {
  GiftObject::Build(name, index);
  auto* handler = gameObject().GetComponent<CollisionHandler>();
  if (!handler) handler = &gameObject().AddComponent<CollisionHandler>();
  // Subscribed once at build time and not per activation, so contacts can still arrive while the
  // drop is released; OnContact checks IsActive for that reason.
  Own(handler->OnContact().Subscribe([this](const engine::Collision& c) { OnContact(c); }));
}

void GiftEffectDrop::Parse(std::string_view) {
  if (engine::GameObject* obj = status.obj.get()) obj->SetActive(true);
}

// The reset runs for a release as well as for a start, so a released drop is already back at its
// start position, in phase 0 and with no avatar remembered.
void GiftEffectDrop::Activate(bool active) {
  timer_.Stop();
  GiftObject::Activate(active);
  engine::Random& random = scene().random();
  glm::vec3 offset(0);
  if (status.noise > 0) {
    // Draws points in a cube until one lies in the unit ball, so the scatter favours no corner:
    // (0.9, 0.9, 0) gives 1.62 and is drawn again, (0.5, 0.5, 0.5) gives 0.75 and is kept. With a
    // noise of 0.2 the drop then starts at most 0.2 from `status.start`.
    do offset = glm::vec3(random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f));
    while (glm::dot(offset, offset) > 1.0f);
  }
  transform().setLocalPosition(status.start + offset * status.noise);
  transform().setLocalRotation(glm::quat(1, 0, 0, 0));
  current_.phase = 0;
  hit_ = nullptr;
  current_.rigid = gameObject().GetComponent<engine::Rigidbody>();
  if (engine::Rigidbody* rigid = current_.rigid.get()) {
    rigid->setVelocity(status.velocity);
    rigid->setAngularVelocity(glm::vec3(0));
  }
  for (const auto& hit : status.hits)
    if (SubParticle* p = hit.get()) p->Stop(&transform());
  if (!active) return;
  for (AvatarEffectController* c : scene().FindObjectsOfType<AvatarEffectController>()) Notify(*c);
  // A drop that never lands (it fell past every collector, or came to rest on a head) goes back to
  // its pool in the end.
  const double miss = engine::Settings::Current().giftMissSeconds;
  // A setting of zero or less turns the limit off, and the drop then waits for a contact however
  // long it takes.
  if (miss > 0) {
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // parameters into its own frame, while captures would go with the lambda object at the end of
    // this block.
    auto body = [](GiftEffectDrop* self, double seconds) -> engine::Routine {
      co_await engine::WaitSeconds(seconds);
      self->timer_ = engine::RoutineHandle();  // this routine is ending; nothing to stop
      if (self->current_.phase != 2) self->Activate(false);
    };
    timer_ = scene().StartRoutine(*this, body(this, miss));
  }
}

void GiftEffectDrop::OnContact(const engine::Collision& collision) {
  engine::GameObject* other = collision.gameObject.get();
  if (!other || !IsActive()) return;
  // Only the first avatar counts: from phase 1 on, touching another one falls through to the
  // collector test.
  if (current_.phase == 0) {
    if (AvatarEffectController* avatar = other->GetComponentInParent<AvatarEffectController>()) {
      current_.phase = 1;
      hit_ = avatar;
      Notify(*avatar);
      // The impact particles play halfway between the drop and the head, facing away from the head,
      // in the space of the drop's parent (they stay there when the drop is released).
      engine::Transform* parent = transform().parent();
      const glm::vec3 drop = transform().position();
      const glm::vec3 head = avatar->Head() ? avatar->Head()->position() : collision.point;
      const glm::vec3 mid = (drop + head) * 0.5f;
      const glm::vec3 local = parent ? parent->InverseTransformPoint(mid) : mid;
      // The w of 0 leaves the parent's translation out, as this is a direction. For a drop at
      // height 2 and a head at 1.5, the midpoint is 1.75 and the direction points up by 0.5.
      const glm::vec3 dir = parent ? glm::vec3(parent->worldToLocalMatrix() * glm::vec4(drop - head, 0)) : drop - head;
      for (const auto& hit : status.hits)
        if (SubParticle* p = hit.get()) p->Play(local, dir, parent);
      return;
    }
  }
  if (!other->GetComponentInParent<CollisionCollector>()) return;
  if (current_.phase == 0) {
    Activate(false);  // missed every avatar
  } else if (current_.phase == 1) {
    // Further contacts during the delay match neither branch, so a drop bouncing on the ground
    // does not restart it.
    current_.phase = 2;
    // Without this the miss limit could cut the delay short: with a limit of 10 seconds, a landing
    // at 9.5 and a delay of 2, the release is due at 11.5, not at 10.
    timer_.Stop();
    auto body = [](GiftEffectDrop* self, double seconds) -> engine::Routine {
      co_await engine::WaitSeconds(seconds);
      self->timer_ = engine::RoutineHandle();
      // Must come before Activate(false), which sets the phase back to 0 and forgets the avatar.
      // The avatar may have gone during the delay, hence the check.
      if (AvatarEffectController* avatar = self->hit_.get()) self->Notify(*avatar);
      self->Activate(false);
    };
    timer_ = scene().StartRoutine(*this, body(this, status.delay));
  }
}

}  // namespace avs
