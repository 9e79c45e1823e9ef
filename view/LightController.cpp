/*
 * Collects the scene's lights once and matches them by object name against the preset's entries.
 * SetLight finds the book for the mode, then the numbered set-up, then rewrites the collected
 * lights. SetBeat and SetMotionTrigger reach only lights whose animator can currently play, so the
 * set-up applied last decides who reacts.
 */
#include "view/LightController.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Light.h"
#include "view/LightPreset.h"

namespace avs {

namespace {

// The animator of a light that can play: active, enabled, with a controller.
engine::Animator* PlayingAnimator(engine::Light& light) {
  auto* animator = light.gameObject().GetComponent<engine::Animator>();
  return animator && animator->isActiveAndEnabled() && animator->runtimeAnimatorController ? animator : nullptr;
}

}  // namespace

void LightController::Build(engine::Scene& scene, std::shared_ptr<const LightPreset> preset) {
  lights_.clear();
  // Lights created after this point are not controlled until Build runs again.
  for (engine::Light* light : scene.FindObjectsOfType<engine::Light>(true)) lights_.emplace_back(light);
  SetPreset(std::move(preset));
}

void LightController::SetPreset(std::shared_ptr<const LightPreset> preset) {
  preset_ = std::move(preset);
  // The result is ignored on purpose of keeping the lights: without a preset, or without set-up 0,
  // they stay as they are.
  SetLight(Mode::Default, 0);
}

bool LightController::SetLight(Mode mode, int no) {
  if (!preset_) return false;
  const auto& books = preset_->books;
  // The preset stores the mode as a plain integer, hence the cast. With duplicate modes or numbers
  // the first match wins.
  auto book = std::find_if(books.begin(), books.end(), [mode](const auto& b) { return b.mode == static_cast<int>(mode); });
  if (book == books.end()) return false;
  auto env = std::find_if(book->envs.begin(), book->envs.end(), [no](const auto& e) { return e.no == no; });
  // Both lookups finish before the first light is touched, so a failed call leaves no half-applied
  // set-up.
  if (env == book->envs.end()) return false;
  for (const auto& ref : lights_) {
    engine::Light* light = ref.get();
    if (!light) continue;
    engine::GameObject& go = light->gameObject();
    auto entry = std::find_if(env->lights.begin(), env->lights.end(), [&](const auto& l) { return l.name == go.name(); });
    // A light the set-up does not name has its whole game object switched off, not just its light
    // component.
    if (entry == env->lights.end()) {
      go.SetActive(false);
      continue;
    }
    light->transform().setLocalEulerAngles(entry->angles);
    light->intensity = entry->intensity;
    light->color = entry->color;
    // An entry without an animation clears the controller, and PlayingAnimator then skips this
    // light.
    if (auto* animator = go.GetComponent<engine::Animator>()) animator->runtimeAnimatorController = entry->runtime;
    // Activation comes last, so a light that was off appears with its new values already set.
    go.SetActive(true);
  }
  return true;
}

void LightController::SetBeat(std::string_view parameter, float speed) {
  for (const auto& ref : lights_)
    if (engine::Light* light = ref.get())
      if (engine::Animator* animator = PlayingAnimator(*light)) animator->SetFloat(parameter, speed);
}

void LightController::SetMotionTrigger(std::string_view trigger) {
  // The trigger is set only where the controller declares it as a trigger parameter, since light
  // animations may differ.
  for (const auto& ref : lights_)
    if (engine::Light* light = ref.get())
      if (engine::Animator* animator = PlayingAnimator(*light);
          animator && animator->HasParameter(trigger, engine::AnimatorController::ParameterType::Trigger))
        animator->SetTrigger(trigger);
}

}  // namespace avs
