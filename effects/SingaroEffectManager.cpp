/*
 * Turns the effect templates into running instances and passes tempo and triggers on to them.
 * Build has to come before Init and SetMotionTrigger, which reach just the instances it recorded;
 * OnDiscard destroys these and empties the list.
 */
#include "effects/SingaroEffectManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace avs {

const engine::TypeInfo& SingaroEffectManager::StaticType() {
  static const engine::TypeInfo t = engine::TypeBuilder<SingaroEffectManager>("SingaroEffectManager")
                                        .Base<engine::Behaviour>()
                                        .Field("effects", &SingaroEffectManager::effects)
                                        .Build();
  return t;
}

void SingaroEffectManager::Build(std::string speedParameter, const std::function<void(SingaroEffect&)>& onSpawn) {
  speedParameter_ = std::move(speedParameter);
  for (const auto& tmpl : effects) {
    SingaroEffect* t = tmpl.get();
    if (!t) continue;
    t->gameObject().SetActive(false);  // a template, not a stage effect
    engine::GameObject& copy = scene().Instantiate(t->gameObject(), &transform());
    copy.setName(t->gameObject().name());
    // Its template has just been switched off, so the copy is switched on here, before onSpawn
    // gets it.
    copy.SetActive(true);
    SingaroEffect* instance = copy.GetComponent<SingaroEffect>();
    if (!instance) continue;
    // Recorded before the callback, which can thus find the instance in effectRuntimes.
    runtimes_.emplace_back(instance);
    if (onSpawn) onSpawn(*instance);
  }
}

void SingaroEffectManager::Init(float speed) {
  for (const auto& e : runtimes_)
    if (SingaroEffect* s = e.get()) s->Init(speedParameter_, speed);
}

void SingaroEffectManager::SetMotionTrigger(std::string_view origin) {
  for (const auto& e : runtimes_)
    if (SingaroEffect* s = e.get()) s->SetMotionTrigger(origin);
}

void SingaroEffectManager::OnDiscard() {
  // An instance destroyed elsewhere leaves an empty reference, which is passed over.
  for (const auto& e : runtimes_)
    if (SingaroEffect* s = e.get()) scene().DestroyImmediate(s->gameObject());
  runtimes_.clear();
}

}  // namespace avs
