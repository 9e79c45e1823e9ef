/*
 * Passes the song's tempo and the avatars' motion triggers to the animators under one stage
 * effect. Both calls test the parameter's name and type first, so an effect may mix animators with
 * different parameters.
 */
#include "effects/SingaroEffect.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace avs {

const engine::TypeInfo& SingaroEffect::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<SingaroEffect>("SingaroEffect")
                                        .Base<engine::Behaviour>()
                                        .Field("reloadShader", &SingaroEffect::reloadShader)
                                        .Field("type", &SingaroEffect::type)
                                        .Build();
  return t;
}

void SingaroEffect::Init(std::string_view name, float speed) {
  using Type = engine::AnimatorController::ParameterType;
  // HasParameter also binds the animator, so the speed can be set before its first update.
  for (engine::Animator* a : gameObject().GetComponentsInChildren<engine::Animator>(true))
    if (a->HasParameter(name, Type::Float)) a->SetFloat(name, speed);
}

void SingaroEffect::SetMotionTrigger(std::string_view origin) {
  using Type = engine::AnimatorController::ParameterType;
  // A trigger that no transition uses yet stays set in the animator until one does.
  for (engine::Animator* a : gameObject().GetComponentsInChildren<engine::Animator>(true))
    if (a->HasParameter(origin, Type::Trigger)) a->SetTrigger(origin);
}

void SingaroEffect::SetParent(engine::Transform* parent) { transform().SetParent(parent, false); }

}  // namespace avs
